#include "modules/builtin/print_layout.h"

#ifdef _WIN32
#include "platform/win_handles.h"

#include <commdlg.h>
#endif

namespace vz::builtin {

std::vector<std::wstring> printLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t cr = text.find(L'\r', start);
        if (cr == std::wstring::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, cr - start));
        start = cr + 1;
    }
}

#ifdef _WIN32

int preparePrintContext(HDC dc) {
    SetMapMode(dc, MM_TEXT);
    SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    TEXTMETRICW metrics{};
    if (!GetTextMetricsW(dc, &metrics)) {
        return 0;
    }
    return metrics.tmHeight;
}

void drawPrintPage(HDC dc, const std::wstring& text, int lineHeight) {
    SetViewportOrgEx(dc, kPrintOriginX, kPrintOriginY, nullptr);
    // The page start resets the context on some drivers, so the font is selected again.
    SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    const std::vector<std::wstring> lines = printLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int y = static_cast<int>(i + 1) * lineHeight;
        TextOutW(dc, kPrintLineX, y, lines[i].c_str(), static_cast<int>(lines[i].size()));
    }
}

bool printDocument(HDC dc, const std::wstring& documentName, const std::wstring& text) {
    const int lineHeight = preparePrintContext(dc);
    DOCINFOW doc{};
    doc.cbSize = sizeof(doc);
    doc.lpszDocName = documentName.c_str();
    if (StartDocW(dc, &doc) <= 0) {
        return false;
    }
    if (StartPage(dc) <= 0) {
        AbortDoc(dc);
        return false;
    }
    drawPrintPage(dc, text, lineHeight);
    const bool pageEnded = EndPage(dc) > 0;
    if (!pageEnded) {
        AbortDoc(dc);
        return false;
    }
    return EndDoc(dc) > 0;
}

bool printTextPage(HWND owner, HINSTANCE instance, const std::wstring& documentName, const std::wstring& text,
                   bool showDialog) {
    PRINTDLGW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.hInstance = instance;
    dialog.nCopies = 1;
    dialog.Flags = PD_RETURNDC | (showDialog ? 0 : PD_RETURNDEFAULT);
    // The common dialogs are bound when a movie prints, not linked: linking would load them (and
    // what they pull in) into every process at start. The printer DC does not need the library.
    const UniqueModule commonDialogs(
        ::LoadLibraryExW(L"comdlg32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    using PrintDialogFunction = BOOL(WINAPI*)(PRINTDLGW*);
    const auto printDialog = commonDialogs ? reinterpret_cast<PrintDialogFunction>(reinterpret_cast<void*>(
                                                 ::GetProcAddress(commonDialogs.get(), "PrintDlgW")))
                                           : nullptr;
    if (!printDialog) {
        return false;
    }
    const BOOL chosen = printDialog(&dialog);
    // The dialog hands back its device-mode and device-name blocks and the printer's DC; all are
    // ours to free.
    const UniqueGlobalMemory deviceMode(dialog.hDevMode);
    const UniqueGlobalMemory deviceNames(dialog.hDevNames);
    const UniqueDc printer(dialog.hDC);
    if (!chosen || !printer) {
        return false;
    }
    return printDocument(printer.get(), documentName, text);
}

#endif

} // namespace vz::builtin
