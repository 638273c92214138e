#include "platform/message_box.h"

namespace vz {

MessageBoxHelper& MessageBoxHelper::instance() {
    static MessageBoxHelper helper;
    return helper;
}

UINT MessageBoxHelper::styleForType(std::uint16_t type) {
    UINT style = 0;
    switch (type & 0xFF) {
    case 1:
        style |= MB_ICONQUESTION;
        break;
    case 2:
        style |= MB_ICONERROR;
        break;
    case 4:
        style |= MB_ICONINFORMATION;
        break;
    case 8:
        style |= MB_ICONWARNING;
        break;
    default:
        break;
    }
    switch (type & 0xFF00) {
    case 512:
    case 8192: // shown as OK/Cancel and relabelled while it activates
        style |= MB_OKCANCEL;
        break;
    case 1024:
        style |= MB_RETRYCANCEL;
        break;
    case 2048:
        style |= MB_YESNO;
        break;
    case 4096:
        style |= MB_YESNOCANCEL;
        break;
    default:
        style |= MB_OK;
        break;
    }
    return style;
}

int MessageBoxHelper::answerFor(int systemResult, bool relabelled) {
    if (relabelled) {
        if (systemResult == IDOK) {
            return kAnswerAbort;
        }
        if (systemResult == IDCANCEL) {
            return kAnswerIgnore;
        }
    }
    switch (systemResult) {
    case IDOK:
        return kAnswerOk;
    case IDCANCEL:
        return kAnswerCancel;
    case IDABORT:
        return kAnswerAbort;
    case IDRETRY:
        return kAnswerRetry;
    case IDIGNORE:
        return kAnswerIgnore;
    case IDYES:
        return kAnswerYes;
    case IDNO:
        return kAnswerNo;
    default:
        return kAnswerOther;
    }
}

LRESULT CALLBACK MessageBoxHelper::relabelHook(int code, WPARAM wParam, LPARAM lParam) {
    MessageBoxHelper& self = instance();
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wParam);
        wchar_t className[16] = {};
        // Only the message box's own dialog window is relabelled.
        if (GetClassNameW(box, className, 16) > 0 && lstrcmpW(className, L"#32770") == 0) {
            if (HWND ok = GetDlgItem(box, IDOK)) {
                SetWindowTextW(ok, L"&Abort");
            }
            if (HWND cancel = GetDlgItem(box, IDCANCEL)) {
                SetWindowTextW(cancel, L"&Ignore");
            }
        }
    }
    return CallNextHookEx(self.hook_.get(), code, wParam, lParam);
}

int MessageBoxHelper::show(const std::wstring& text, const std::wstring& caption, std::uint16_t type,
                           HWND owner) {
    if (owner == nullptr) {
        owner = GetDesktopWindow();
    }
    const bool relabel = (type & 0xFF00) == kMessageBoxAbortIgnore;
    // One relabelling hook at a time: a nested relabelling box on the same thread reuses the
    // hook that is already installed instead of losing track of it.
    bool installedHere = false;
    if (relabel && !hook_) {
        hook_.reset(SetWindowsHookExW(WH_CBT, relabelHook, nullptr, GetCurrentThreadId()));
        installedHere = static_cast<bool>(hook_);
    }
    const int result = MessageBoxW(owner, text.c_str(), caption.c_str(), styleForType(type));
    if (installedHere) {
        hook_.reset();
    }
    return answerFor(result, relabel);
}

} // namespace vz
