// The chessboard of the main window: 8 x 8 squares of 50 pixels drawn with the chess figurines of the FreeSerif
// font, the picked piece's frame and, while a piece is dragged, the frame of the square under the mouse (green
// for a legal target, red for an illegal one, with the promotion picture over a promotion square). A press picks
// a square, the release over another square asks for a move; a pawn released on its last rank promotes by the
// quarter of the square it was released on (upper left queen, upper right rook, lower left bishop, lower right
// knight).
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class TBoardWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int SQUARE = 50;

    explicit TBoardWidget(QWidget* parent = nullptr);

    void SetBoard(const std::array<uint8_t, 64>& board);
    const std::array<uint8_t, 64>& Board() const { return m_board; }
    void SetRotated(bool rotated);
    bool Rotated() const { return m_bRotated; }
    // Frames in the position-setting colour.
    void SetSettingMode(bool on);
    // Whether a press may pick the piece on the square.
    std::function<bool(uint8_t square)> m_canPick;
    // Whether the move of the picked piece to the square (with the promotion kind) is legal.
    std::function<bool(uint8_t from, uint8_t to, uint8_t promotion)> m_isLegal;

    // The square under a point of the widget, 255 off the board.
    uint8_t SquareAt(const QPoint& point) const;
    // The top-left corner of a square in the widget.
    QPoint SquareOrigin(uint8_t square) const;
    // The promotion kind of a release at the point (its quarter of the square).
    static uint8_t PromotionAt(const QPoint& point);
    uint8_t PickedSquare() const { return m_nPicked; }
    void ClearPick();

    // The figurine of a piece code (empty for none).
    static QString PieceGlyph(uint8_t code);
    // The font family of the figurines (FreeSerif, loaded once from the system's font folder).
    static QString PieceFontFamily();

Q_SIGNALS:
    void squarePicked(int square);
    // A release: the square (255 off the board), the picked square and the promotion kind of the point.
    void squareReleased(int square, int picked, int promotion);
    void squareRightClicked(int square);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    uint8_t PromotionKindFor(uint8_t from, uint8_t to, const QPoint& point) const;

    std::array<uint8_t, 64> m_board{};
    bool m_bRotated = false;
    bool m_bSettingMode = false;
    uint8_t m_nPicked = 255;
    uint8_t m_nHover = 255;
    bool m_bIllegalTarget = false;
    bool m_bPromotionHover = false;
};

// The piece palette of the position-setting mode: the White figures in the upper row and the Black ones in the
// lower row, columns king, queen, rook, bishop, knight, pawn (the pawn twice); a click chooses the figure that a
// click on an empty square of the board then puts there, or the figure is dragged straight onto the board.
class TPaletteWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int CELL_WIDTH = 32;
    static constexpr int ROW_HEIGHT = 27;

    explicit TPaletteWidget(QWidget* parent = nullptr);
    // The piece kind of a palette column (0 king ... 5 and 6 pawn); throws for a column above 6.
    static uint8_t ColumnToPiece(int column);
    // The column of a figure's kind, 255 for none.
    static uint8_t PieceToColumn(uint8_t figure);
    uint8_t Figure() const { return m_nFigure; }
    void SetFigure(uint8_t figure);

Q_SIGNALS:
    void figureChosen(int figure);
    // The figure chosen by the press was released outside the palette, at the global point.
    void figureDropped(int figure, const QPoint& globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    uint8_t m_nFigure = 0;
    bool m_bDragging = false;
};
