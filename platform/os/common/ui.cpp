// The replaceable user-interface services: the process-wide setter and the calls
// that go through whatever services are in use.
#include "os/ui.h"

#include <atomic>

namespace os {

namespace {

std::atomic<UiServices*> current{nullptr};
// Made while the module loads: in our Windows DLLs a function-local static's guarded
// initialisation would keep a thread-local storage slot of the static run-time after
// every unload.
SystemUiServices systemServicesObject;

SystemUiServices& systemServices()
{
    return systemServicesObject;
}

} // namespace

int cautiousAnswer(unsigned type)
{
    switch (type & 0xF) {
    case 0x0: // MB_OK
        return kIdOk;
    case 0x2: // MB_ABORTRETRYIGNORE
        return kIdAbort;
    case kMbYesNo:
        return kIdNo;
    default: // every other set offers Cancel
        return kIdCancel;
    }
}

UiServices& uiServices()
{
    UiServices* services = current.load(std::memory_order_acquire);
    return services ? *services : systemServices();
}

UiServices* setUiServices(UiServices* services)
{
    UiServices* previous = current.exchange(services, std::memory_order_acq_rel);
    return previous ? previous : &systemServices();
}

std::optional<std::wstring> openFileDialog(const FileDialogW& dialog)
{
    return uiServices().openFileDialogW(dialog);
}

std::optional<std::string> openFileDialog(const FileDialogA& dialog)
{
    return uiServices().openFileDialogA(dialog);
}

std::optional<std::wstring> saveFileDialog(const FileDialogW& dialog)
{
    return uiServices().saveFileDialogW(dialog);
}

std::optional<std::string> saveFileDialog(const FileDialogA& dialog)
{
    return uiServices().saveFileDialogA(dialog);
}

int messageBox(WindowHandle owner, std::wstring_view text, std::wstring_view caption, unsigned type)
{
    return uiServices().messageBoxW(owner, std::wstring(text), std::wstring(caption), type);
}

int messageBox(WindowHandle owner, std::string_view text, std::string_view caption, unsigned type)
{
    return uiServices().messageBoxA(owner, std::string(text), std::string(caption), type);
}

HttpResult httpGet(const HttpRequest& request)
{
    return uiServices().httpGet(request);
}

bool openUrl(std::string_view url)
{
    return uiServices().openUrl(std::string(url));
}

HttpResult SystemUiServices::httpGet(const HttpRequest& request)
{
    return systemHttpGet(request);
}

} // namespace os
