// "vsthost editor": opens the plug-in's editor, idles it and writes what it shows
// to a PNG file. On Windows the editor lives in a real top-level window of ours;
// elsewhere the plug-in draws headless (and our plug-ins, which then do not
// advertise the editor, are asked for it). The pixels come through the private
// snapshot request of our plug-ins (vstgui/editor_snapshot.h).
#include "cli.h"
#include "commands.h"

#include "gfx/png.h"
#include "gfx/window.h"
#include "vstgui/editor_snapshot.h"

#include <cstdio>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vsthost {

namespace {

constexpr int kMaxEditorEdge = 8192;
constexpr double kMaxIdles = 100000;

// The window the editor is a child of; the editor covers it entirely.
class ParentClient : public gfx::WindowClient
{
public:
    void paint(gfx::Canvas& canvas, gfx::Rect dirty) override { canvas.fillRect(dirty, gfx::Color(0, 0, 0)); }
};

// Lets the windows of this thread (ours and the plug-in's) handle what is queued.
void pumpMessages()
{
#ifdef _WIN32
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
#endif
}

} // namespace

int runEditor(const std::vector<std::string>& argv)
{
    std::vector<OptionSpec> specs = kCommonOptions;
    specs.push_back({"output", true});
    specs.push_back({"idle", true});
    Args args;
    std::string error;
    if (!args.parse(argv, specs, error))
        return usageError(error);
    if (args.positional().size() != 1)
        return usageError("editor takes one plug-in file");
    if (!args.has("output"))
        return usageError("editor needs --output FILE.png");
    CommonOptions common;
    if (!parseCommon(args, common, error))
        return usageError(error);
    double idles = 1;
    if (args.has("idle") && (!parseNumber(args.value("idle"), idles) || idles < 0 || idles > kMaxIdles ||
                             idles != static_cast<int>(idles)))
        return usageError("--idle takes a whole number of idle calls (0.." + std::to_string(int(kMaxIdles)) +
                          ")");

    Session session;
    if (!session.open(args.positional()[0], common, common.sampleRate > 0 ? common.sampleRate : 44100.0,
                      error))
        return failure(error);
    Host& host = session.host();
    // Where there are no native windows our plug-ins draw their editor in memory
    // without advertising it; they say so when asked.
    if (!(host.effect()->flags & effFlagsHasEditor) &&
        host.dispatch(effVendorSpecific, vstgui::kEditorSnapshotIndex, vstgui::kEditorPresentValue) !=
            vstgui::kEditorSnapshotAnswer)
        return failure("the plug-in has no editor (effFlagsHasEditor is not set)");
    host.dispatch(effMainsChanged, 0, 1);

    ERect* rect = nullptr;
    if (!host.dispatch(effEditGetRect, 0, 0, &rect) || !rect)
        return failure("the plug-in gives no editor size (effEditGetRect)");
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    if (width <= 0 || height <= 0 || width > kMaxEditorEdge || height > kMaxEditorEdge)
        return failure("the editor size " + std::to_string(width) + " x " + std::to_string(height) +
                       " is not usable");

    // The parent: a real window on Windows; elsewhere any handle, since editors there
    // draw headless but need a parent to count as open.
    ParentClient client;
    std::unique_ptr<gfx::Window> window;
    static int headlessParent = 0;
    void* parent = &headlessParent;
#ifdef _WIN32
    gfx::WindowOptions options;
    options.width = width;
    options.height = height;
    options.title = "vsthost editor";
    window = gfx::createWindow(options, client);
    if (!window)
        return failure("cannot create a window for the editor");
    parent = window->nativeHandle();
#endif

    if (!host.dispatch(effEditOpen, 0, 0, parent))
        return failure("the plug-in did not open its editor (effEditOpen answered 0)");
    pumpMessages();
    for (int i = 0; i < static_cast<int>(idles); ++i) {
        host.dispatch(effEditIdle);
        pumpMessages();
    }

    vstgui::EditorSnapshot snapshot;
    snapshot.magic = vstgui::kEditorSnapshotMagic;
    snapshot.structSize = sizeof snapshot;
    const VstIntPtr answer = host.dispatch(effVendorSpecific, vstgui::kEditorSnapshotIndex,
                                           vstgui::kEditorSnapshotValue, &snapshot);
    gfx::Surface image;
    const bool sane = answer == vstgui::kEditorSnapshotAnswer && snapshot.pixels && snapshot.width > 0 &&
                      snapshot.height > 0 && snapshot.width <= kMaxEditorEdge &&
                      snapshot.height <= kMaxEditorEdge && snapshot.stride >= snapshot.width;
    if (sane) {
        image = gfx::Surface(snapshot.width, snapshot.height);
        for (int y = 0; y < snapshot.height; ++y) {
            const std::uint32_t* row = snapshot.pixels + static_cast<std::size_t>(y) * snapshot.stride;
            std::copy(row, row + snapshot.width, image.row(y));
        }
    }
    host.dispatch(effEditClose);
    window.reset();
    host.dispatch(effMainsChanged, 0, 0);
    if (!sane)
        return failure("the plug-in does not hand out its editor's pixels (only this suite's plug-ins do)");
    if (snapshot.width != width || snapshot.height != height)
        std::fprintf(stderr, "note: the editor shows %d x %d but reported %d x %d\n", snapshot.width,
                     snapshot.height, width, height);

    const std::string output = args.value("output");
    if (!gfx::savePngFile(image, output, &error))
        return failure(output + ": " + error);
    std::printf("editor: %d x %d after %d idle calls -> %s\n", image.width(), image.height(),
                static_cast<int>(idles), output.c_str());
    if (!session.finish(error))
        return failure(error);
    return kExitOk;
}

} // namespace vsthost
