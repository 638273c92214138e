// The coded message box: a type code chooses icon and buttons, the pressed button comes back as
// a code. Type 8192 shows two buttons relabelled "&Abort" and "&Ignore" (answers 1 and 4).
#pragma once

#include "platform/win_handles.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace vz {

// Low byte: icon. 1 question, 2 error, 4 information, 8 warning, any other none.
// High byte (multiple of 256): 256 OK, 512 OK/Cancel, 1024 Retry/Cancel, 2048 Yes/No,
// 4096 Yes/No/Cancel, 8192 "&Abort"/"&Ignore", any other OK.
inline constexpr std::uint16_t kMessageBoxWarningOk = 264;           // dispatch errors
inline constexpr std::uint16_t kMessageBoxInformationOkCancel = 516; // the exit question
inline constexpr std::uint16_t kMessageBoxAbortIgnore = 8192;

// Answers: OK 16, Cancel 2, Abort 1, Retry 32, Ignore 4, Yes 64, No 8, anything else 128.
inline constexpr int kAnswerOk = 16, kAnswerCancel = 2, kAnswerAbort = 1, kAnswerRetry = 32,
                     kAnswerIgnore = 4, kAnswerYes = 64, kAnswerNo = 8, kAnswerOther = 128;

class MessageBoxHelper {
public:
    // The helper, created on first use and kept until process exit.
    static MessageBoxHelper& instance();

    // Shows a modal box owned by `owner` (the desktop window when null) and gives the coded answer.
    int show(const std::wstring& text, const std::wstring& caption, std::uint16_t type, HWND owner);

    // The system message-box style for a type code.
    static UINT styleForType(std::uint16_t type);
    // The coded answer for the button the system reports (IDOK, IDCANCEL, ...).
    static int answerFor(int systemResult, bool relabelled);

private:
    MessageBoxHelper() = default;
    static LRESULT CALLBACK relabelHook(int code, WPARAM wParam, LPARAM lParam);

    // Set only while a relabelling box is open.
    UniqueHook hook_;
};

} // namespace vz
