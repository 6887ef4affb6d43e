// What the main window's source files share: the fixed geometry, the title and the text conversion.
#pragma once

#include <QString>

#include <string>

namespace window_layout {

// Client size of the window without the menu bar.
constexpr int CLIENT_WIDTH = 640;
constexpr int CLIENT_HEIGHT = 557;
// The board's top edge.
constexpr int BOARD_TOP = 30;
// The width of a cell of the moves list's two columns.
constexpr int MOVE_CELL_WIDTH = 84;

inline const QString& BaseTitle()
{
    static const QString title = QStringLiteral("Oskavell - Chess Moremovers");
    return title;
}

inline QString Wide(const std::wstring& text) { return QString::fromStdWString(text); }

} // namespace window_layout
