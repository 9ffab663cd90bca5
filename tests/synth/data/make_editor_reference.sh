#!/usr/bin/env bash
# Redraws editor_reference.png from a Linux build's editor test, after a deliberate
# change of the editor's look. Look at the picture before committing it.
#   tests/synth/data/make_editor_reference.sh [build/linux]
set -euo pipefail
build="${1:-build/linux}"
SYNTH_UPDATE_EDITOR_REFERENCE=1 "$build/tests/synth/synth_editor_tests" \
    --gtest_filter='EditorTest.RenderedEditorMatchesTheReference'
