// The about window's text and its links: the text in the language of the settings, cut into pieces at its web
// addresses, and the hit test of the link rectangles.
#pragma once

#include <string>
#include <vector>

std::string GetVersionText(); // "7.4.1"
// Name, version line, the maker's address, contact, the language note and the validation line.
std::wstring BuildAboutText();
std::wstring AboutWindowTitle(); // "About", "O programie", "Про програму"
// Pieces alternating between plain text and web addresses; an address ends before a blank or a line feed.
std::vector<std::wstring> SplitAboutTextAtLinks(const std::wstring& text);
bool IsAboutLinkPiece(const std::wstring& piece);

struct TLinkRect {
    int m_nLeft, m_nTop, m_nRight, m_nBottom;
    // The bottom row counts, the right column does not.
    bool Contains(int x, int y) const { return m_nLeft <= x && x < m_nRight && m_nTop <= y && y <= m_nBottom; }
};
