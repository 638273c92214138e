// printVar's page drawn on a recording device context (an enhanced metafile), and the printer
// path on a machine without a printer.
#include "modules/builtin/print_layout.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commdlg.h>

#include <string>
#include <vector>

namespace {

struct TextRecord {
    std::wstring text;
    LONG x;
    LONG y;
};

struct Recording {
    std::vector<TextRecord> texts;
    std::vector<POINTL> viewportOrigins;
    std::vector<DWORD> selectedStockObjects;
    // The order of records that matter: 'V' viewport origin, 'T' text.
    std::string order;
};

int CALLBACK collect(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM context) {
    auto* recording = reinterpret_cast<Recording*>(context);
    switch (record->iType) {
    case EMR_EXTTEXTOUTW: {
        const auto* text = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
        const auto* chars =
            reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(record) + text->emrtext.offString);
        recording->texts.push_back({std::wstring(chars, text->emrtext.nChars), text->emrtext.ptlReference.x,
                                    text->emrtext.ptlReference.y});
        recording->order += 'T';
        break;
    }
    case EMR_SETVIEWPORTORGEX:
        recording->viewportOrigins.push_back(reinterpret_cast<const EMRSETVIEWPORTORGEX*>(record)->ptlOrigin);
        recording->order += 'V';
        break;
    case EMR_SELECTOBJECT: {
        const DWORD object = reinterpret_cast<const EMRSELECTOBJECT*>(record)->ihObject;
        if (object & 0x80000000u) {
            recording->selectedStockObjects.push_back(object & 0x7FFFFFFFu);
        }
        break;
    }
    default:
        break;
    }
    return 1;
}

Recording recordPage(const std::wstring& text, int* lineHeight = nullptr) {
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(dc, nullptr);
    const int height = vz::builtin::preparePrintContext(dc);
    if (lineHeight) {
        *lineHeight = height;
    }
    vz::builtin::drawPrintPage(dc, text, height);
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    Recording recording;
    EnumEnhMetaFile(nullptr, metafile, collect, &recording, nullptr);
    DeleteEnhMetaFile(metafile);
    return recording;
}

// Catches lines drawn at the wrong place (line 0 at y = 0 instead of one line down, a wrong x),
// the viewport origin missing or set after the text, and the wrong font.
TEST(PrintLayout, LinesOfTheTextAtTheirPositions) {
    int h = 0;
    const Recording recording = recordPage(L"a\rb\r", &h);
    ASSERT_GT(h, 0);
    ASSERT_EQ(recording.viewportOrigins.size(), 1u);
    EXPECT_EQ(recording.viewportOrigins[0].x, 80);
    EXPECT_EQ(recording.viewportOrigins[0].y, 100);
    EXPECT_EQ(recording.order.substr(0, 1), "V");
    // Empty lines draw nothing visible; the metafile may or may not keep such a call, so the
    // non-empty lines are checked by position and the empty last line by the line split.
    std::vector<TextRecord> visible;
    for (const TextRecord& record : recording.texts) {
        if (!record.text.empty()) {
            visible.push_back(record);
        } else {
            EXPECT_EQ(record.y, 3 * h);
        }
    }
    ASSERT_EQ(visible.size(), 2u);
    EXPECT_EQ(visible[0].text, L"a");
    EXPECT_EQ(visible[0].x, 2);
    EXPECT_EQ(visible[0].y, h);
    EXPECT_EQ(visible[1].text, L"b");
    EXPECT_EQ(visible[1].x, 2);
    EXPECT_EQ(visible[1].y, 2 * h);
    EXPECT_EQ(vz::builtin::printLines(L"a\rb\r").size(), 3u);
    ASSERT_FALSE(recording.selectedStockObjects.empty());
    for (DWORD object : recording.selectedStockObjects) {
        EXPECT_EQ(object, static_cast<DWORD>(ANSI_FIXED_FONT));
    }
}

// Catches wrapping or paging: a long line stays one call, a tenth line is still on the page.
TEST(PrintLayout, NoWrappingAndOnePage) {
    int h = 0;
    std::wstring text(500, L'x');
    for (int i = 1; i < 10; ++i) {
        text += L"\rline" + std::to_wstring(i);
    }
    const Recording recording = recordPage(text, &h);
    ASSERT_EQ(recording.texts.size(), 10u);
    EXPECT_EQ(recording.texts[0].text.size(), 500u);
    EXPECT_EQ(recording.texts[9].text, L"line9");
    EXPECT_EQ(recording.texts[9].y, 10 * h);
}

// Catches a document started on a context that is not a printer, or a crash without a printer.
TEST(PrintLayout, NothingIsPrintedWithoutAPrinter) {
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_FALSE(vz::builtin::printDocument(dc, L"doc", L"a\rb\r"));
    DeleteEnhMetaFile(CloseEnhMetaFile(dc));
    // The default printer without a dialog: this machine has none, so nothing is printed.
    PRINTDLGW probe{};
    probe.lStructSize = sizeof(probe);
    probe.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
    const bool hasPrinter = PrintDlgW(&probe) && probe.hDC;
    if (probe.hDC) {
        DeleteDC(probe.hDC);
    }
    if (probe.hDevMode) {
        GlobalFree(probe.hDevMode);
    }
    if (probe.hDevNames) {
        GlobalFree(probe.hDevNames);
    }
    if (hasPrinter) {
        GTEST_SKIP() << "a printer is installed; the no-printer path cannot be shown here";
    }
    EXPECT_FALSE(vz::builtin::printTextPage(nullptr, GetModuleHandleW(nullptr), L"doc", L"a\rb\r", false));
}

} // namespace
