// printVar's one-page text layout. The drawing takes any device context, so the layout can be
// checked on a recording context while the printer path stays the same.
#pragma once

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vz::builtin {

// The text cut at every carriage return; empty pieces are lines too, so a trailing carriage
// return gives an empty last line, and a line feed after a carriage return stays at the start
// of the next line.
std::vector<std::wstring> printLines(const std::wstring& text);

// Where the page is drawn: the viewport origin in device pixels and the line's x offset.
inline constexpr int kPrintOriginX = 80;
inline constexpr int kPrintOriginY = 100;
inline constexpr int kPrintLineX = 2;

#ifdef _WIN32
// Puts the context into device pixels with the stock fixed font; gives the font's line height.
int preparePrintContext(HDC dc);

// Draws the page: viewport origin (80, 100), the stock fixed font, line i at
// (2, (i + 1) * lineHeight). No wrapping and no second page.
void drawPrintPage(HDC dc, const std::wstring& text, int lineHeight);

// One document of one page on a printer context: false when the document or the page cannot
// be started (the document is then aborted, nothing is printed).
bool printDocument(HDC dc, const std::wstring& documentName, const std::wstring& text);

// The printer part of printVar: the print dialog (showDialog) or the default printer, then the
// document. False when the dialog is cancelled, no printer exists or printing fails.
bool printTextPage(HWND owner, HINSTANCE instance, const std::wstring& documentName, const std::wstring& text,
                   bool showDialog);
#endif

} // namespace vz::builtin
