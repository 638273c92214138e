/*
 * Shows a modal password prompt and returns the typed text. The caller's stack holds the state;
 * its address travels through the dialog's creation parameter into DWLP_USER, where the procedure
 * finds it again when a button is pressed.
 */
#include "app/password_dialog.h"

namespace vz {

namespace {

struct DialogState {
    const std::wstring* caption = nullptr;
    std::wstring text;
};

INT_PTR CALLBACK passwordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto* state = reinterpret_cast<DialogState*>(lParam);
        SetWindowTextW(dialog, state->caption->c_str());
        // Keeps typed text within what the buffer below can hold: 259 characters plus the
        // terminating null make 260.
        SendDlgItemMessageW(dialog, kPasswordEditControl, EM_LIMITTEXT, kPasswordMaxLength, 0);
        // Above the other windows: nothing else of the program is on screen yet.
        SetForegroundWindow(dialog);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // Enter and Escape arrive here as well, as IDOK and IDCANCEL. The text is copied in both
        // cases, and the caller discards it unless the result is IDOK.
        if (id == IDOK || id == IDCANCEL) {
            auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
            wchar_t buffer[kPasswordMaxLength + 1] = {};
            const int length = GetDlgItemTextW(dialog, kPasswordEditControl, buffer, kPasswordMaxLength + 1);
            state->text.assign(buffer, length > 0 ? static_cast<size_t>(length) : 0);
            EndDialog(dialog, id);
            return TRUE;
        }
        break;
    }
    case WM_CLOSE:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        break;
    }
    return FALSE;
}

} // namespace

std::optional<std::wstring> runPasswordDialog(HINSTANCE instance, const std::wstring& caption) {
    DialogState state;
    state.caption = &caption;
    const INT_PTR result =
        DialogBoxParamW(instance, MAKEINTRESOURCEW(kPasswordDialogResource), GetDesktopWindow(),
                        passwordDialogProc, reinterpret_cast<LPARAM>(&state));
    // Also covers a dialog that could not be shown, for which DialogBoxParamW returns 0 or -1. An
    // empty password confirmed with OK is still returned, as an empty string.
    if (result != IDOK) {
        return std::nullopt;
    }
    return state.text;
}

} // namespace vz
