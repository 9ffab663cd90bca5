// A private request between our host tool and our plug-ins: while the editor is
// open, the host asks for the pixels it shows, to write them to a PNG file.
//
//   dispatcher(effVendorSpecific, kEditorSnapshotIndex, kEditorSnapshotValue, &snapshot, 0)
//
// The host zeroes an EditorSnapshot, sets `magic` and `structSize`, and sends it;
// a plug-in of ours with an open editor draws what changed, fills in the size and
// a pointer to its surface (32-bit premultiplied ARGB, B G R A in memory, rows
// `stride` pixels apart; valid until the next call into the plug-in) and answers
// kEditorSnapshotAnswer. Anything else (closed editor, other plug-ins) answers
// something else, usually 0. The index and value are four-character codes no host
// sends by accident, and the record is checked before it is written.
//
// Where there are no native windows our plug-ins do not advertise their editor
// (effFlagsHasEditor), yet draw it in memory all the same. Before opening it the host
// asks whether there is one:
//
//   dispatcher(effVendorSpecific, kEditorSnapshotIndex, kEditorPresentValue, nullptr, 0)
//
// which answers kEditorSnapshotAnswer when the plug-in has an editor.
#pragma once

#include <cstdint>

namespace vstgui {

inline constexpr std::int32_t kEditorSnapshotIndex = 0x53754564;   // 'SuEd'
inline constexpr std::intptr_t kEditorSnapshotValue = 0x536e6170;  // 'Snap'
inline constexpr std::intptr_t kEditorSnapshotAnswer = 0x50697873; // 'Pixs'
inline constexpr std::intptr_t kEditorPresentValue = 0x48617665;   // 'Have'
inline constexpr std::uint32_t kEditorSnapshotMagic = 0x45645078u; // 'EdPx'

struct EditorSnapshot {
    std::uint32_t magic = 0;               // kEditorSnapshotMagic (host)
    std::uint32_t structSize = 0;          // sizeof(EditorSnapshot) (host)
    std::int32_t width = 0;                // plug-in
    std::int32_t height = 0;               // plug-in
    std::int32_t stride = 0;               // pixels per row (plug-in)
    const std::uint32_t* pixels = nullptr; // plug-in
};

} // namespace vstgui
