#include "ui/window/board_widget.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>

#include "core/rules/move.h"

#include <string>

namespace {

const QColor LIGHT_SQUARE(240, 217, 181);
const QColor DARK_SQUARE(181, 136, 99);
const QColor FRAME_LEGAL(34, 204, 34);
const QColor FRAME_ILLEGAL(255, 0, 0);
const QColor FRAME_SETTING(128, 128, 255);

} // namespace

TBoardWidget::TBoardWidget(QWidget* parent) : QWidget(parent)
{
    setFixedSize(8 * SQUARE, 8 * SQUARE);
    setMouseTracking(true);
}

QString TBoardWidget::PieceFontFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/freefont/FreeSerif.ttf");
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return families.isEmpty() ? QString("FreeSerif") : families.first();
    }();
    return family;
}

QString TBoardWidget::PieceGlyph(uint8_t code)
{
    // White figurines U+2654 (king) to U+2659 (pawn), Black ones 6 further on.
    int offset;
    switch (code & KIND_MASK) {
    case KIND_KING: offset = 0; break;
    case KIND_QUEEN: offset = 1; break;
    case KIND_ROOK: offset = 2; break;
    case KIND_BISHOP: offset = 3; break;
    case KIND_KNIGHT: offset = 4; break;
    case KIND_PAWN: offset = 5; break;
    default: return QString();
    }
    if ((code & (WHITE | BLACK)) == 0)
        return QString();
    return QString(QChar(0x2654 + offset + ((code & BLACK) ? 6 : 0)));
}

void TBoardWidget::SetBoard(const std::array<uint8_t, 64>& board)
{
    if (board != m_board) {
        m_board = board;
        update();
    }
}

void TBoardWidget::SetRotated(bool rotated)
{
    m_bRotated = rotated;
    update();
}

void TBoardWidget::SetSettingMode(bool on)
{
    m_bSettingMode = on;
    update();
}

void TBoardWidget::ClearPick()
{
    m_nPicked = m_nHover = 255;
    m_bIllegalTarget = m_bPromotionHover = false;
    update();
}

uint8_t TBoardWidget::SquareAt(const QPoint& point) const
{
    if (point.x() < 0 || point.y() < 0 || point.x() >= 8 * SQUARE || point.y() >= 8 * SQUARE)
        return 255;
    int file = point.x() / SQUARE, rank = 7 - point.y() / SQUARE;
    if (m_bRotated) {
        file = 7 - file;
        rank = 7 - rank;
    }
    return Square(file, rank);
}

QPoint TBoardWidget::SquareOrigin(uint8_t square) const
{
    int file = FileOf(square), rank = RankOf(square);
    if (m_bRotated) {
        file = 7 - file;
        rank = 7 - rank;
    }
    return QPoint(file * SQUARE, (7 - rank) * SQUARE);
}

uint8_t TBoardWidget::PromotionAt(const QPoint& point)
{
    // Quarters on the screen, whatever the board's rotation.
    const bool right = (point.x() / (SQUARE / 2)) % 2 == 1;
    const bool upper = (point.y() / (SQUARE / 2)) % 2 == 0;
    return upper ? (right ? KIND_ROOK : KIND_QUEEN) : (right ? KIND_KNIGHT : KIND_BISHOP);
}

uint8_t TBoardWidget::PromotionKindFor(uint8_t from, uint8_t to, const QPoint& point) const
{
    if (from > 63 || to > 63 || (m_board[from] & KIND_MASK) != KIND_PAWN)
        return 0;
    const int rank = RankOf(to);
    return rank == 0 || rank == 7 ? PromotionAt(point) : 0;
}

void TBoardWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QFont font(PieceFontFamily());
    font.setPixelSize(SQUARE - 6);
    painter.setFont(font);
    for (uint8_t square = 0; square < 64; ++square) {
        const QPoint origin = SquareOrigin(square);
        const QRect rect(origin, QSize(SQUARE, SQUARE));
        painter.fillRect(rect, SquareColour(square) == 0 ? DARK_SQUARE : LIGHT_SQUARE);
        const QString glyph = PieceGlyph(m_board[square]);
        if (!glyph.isEmpty()) {
            painter.setPen(Qt::black);
            painter.drawText(rect, Qt::AlignCenter, glyph);
        }
        if (square != m_nPicked && square != m_nHover)
            continue;
        const QColor frame = m_bSettingMode ? FRAME_SETTING : (m_bIllegalTarget && square == m_nHover ? FRAME_ILLEGAL : FRAME_LEGAL);
        painter.setPen(QPen(frame, 1));
        if (square == m_nHover && m_bPromotionHover) {
            // The four promotion figures in their quarters.
            QFont small(PieceFontFamily());
            small.setPixelSize(SQUARE / 2 - 2);
            painter.setFont(small);
            const uint8_t colour = static_cast<uint8_t>(m_board[m_nPicked < 64 ? m_nPicked : square] & (WHITE | BLACK));
            const uint8_t kinds[4] = {KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT};
            for (int q = 0; q < 4; ++q) {
                const QRect quarter(origin + QPoint((q % 2) * SQUARE / 2, (q / 2) * SQUARE / 2),
                                    QSize(SQUARE / 2, SQUARE / 2));
                painter.fillRect(quarter, Qt::white);
                painter.drawText(quarter, Qt::AlignCenter, PieceGlyph(static_cast<uint8_t>(kinds[q] | colour)));
            }
            painter.setFont(font);
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
        } else {
            for (int i = 0; i < 3; ++i)
                painter.drawRect(rect.adjusted(i, i, -1 - i, -1 - i));
        }
    }
}

void TBoardWidget::mousePressEvent(QMouseEvent* event)
{
    const uint8_t square = SquareAt(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        Q_EMIT squareRightClicked(square);
        return;
    }
    if (event->button() != Qt::LeftButton || square > 63)
        return;
    if (m_canPick && !m_canPick(square))
        return;
    m_nPicked = square;
    m_nHover = 255;
    m_bIllegalTarget = m_bPromotionHover = false;
    setCursor(Qt::SizeAllCursor);
    update();
    Q_EMIT squarePicked(square);
}

void TBoardWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_nPicked > 63)
        return;
    const QPoint point = event->position().toPoint();
    const uint8_t square = SquareAt(point);
    if (square == m_nHover)
        return;
    m_nHover = square;
    m_bIllegalTarget = m_bPromotionHover = false;
    if (square <= 63 && square != m_nPicked && !m_bSettingMode && m_isLegal) {
        const uint8_t promotion = PromotionKindFor(m_nPicked, square, point) != 0 ? KIND_QUEEN : 0;
        const bool legal = m_isLegal(m_nPicked, square, promotion);
        m_bIllegalTarget = !legal;
        m_bPromotionHover = legal && promotion != 0;
    }
    update();
}

void TBoardWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    const uint8_t square = SquareAt(point);
    const uint8_t picked = m_nPicked;
    const uint8_t promotion = PromotionKindFor(picked, square, point);
    unsetCursor();
    ClearPick();
    Q_EMIT squareReleased(square, picked, promotion);
}

TPaletteWidget::TPaletteWidget(QWidget* parent) : QWidget(parent) { setFixedSize(7 * CELL_WIDTH, 2 * ROW_HEIGHT); }

uint8_t TPaletteWidget::ColumnToPiece(int column)
{
    static const uint8_t kinds[7] = {KIND_KING, KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT, KIND_PAWN, KIND_PAWN};
    if (column < 0 || column > 6)
        throw std::string("Cannot convert column to piece.");
    return kinds[column];
}

uint8_t TPaletteWidget::PieceToColumn(uint8_t figure)
{
    switch (figure & KIND_MASK) {
    case 0: return 255;
    case KIND_KING: return 0;
    case KIND_QUEEN: return 1;
    case KIND_ROOK: return 2;
    case KIND_BISHOP: return 3;
    case KIND_KNIGHT: return 4;
    case KIND_PAWN: return 5;
    default: throw std::string("Unknown figure code passed to PieceToColumn.");
    }
}

void TPaletteWidget::SetFigure(uint8_t figure)
{
    m_nFigure = figure;
    update();
}

void TPaletteWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(195, 227, 235));
    QFont font(TBoardWidget::PieceFontFamily());
    font.setPixelSize(ROW_HEIGHT - 4);
    painter.setFont(font);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 7; ++column) {
            const QRect cell(column * CELL_WIDTH, row * ROW_HEIGHT, CELL_WIDTH, ROW_HEIGHT);
            const uint8_t figure = static_cast<uint8_t>(ColumnToPiece(column) | (row == 0 ? WHITE : BLACK));
            painter.setPen(Qt::black);
            painter.drawText(cell, Qt::AlignCenter, TBoardWidget::PieceGlyph(figure));
            if (m_nFigure == figure && PieceToColumn(m_nFigure) == column) {
                painter.setPen(QPen(QColor(34, 204, 34), 1));
                painter.drawRect(cell.adjusted(0, 0, -1, -1));
                painter.drawRect(cell.adjusted(1, 1, -2, -2));
            }
        }
}

void TPaletteWidget::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const int column = point.x() / CELL_WIDTH;
    if (event->button() != Qt::LeftButton || column < 0 || column > 6)
        return;
    SetFigure(static_cast<uint8_t>(ColumnToPiece(column) | (point.y() < ROW_HEIGHT ? WHITE : BLACK)));
    m_bDragging = true;
    Q_EMIT figureChosen(m_nFigure);
}

void TPaletteWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // A figure dragged from the palette and released elsewhere: the window puts it where it was dropped.
    const bool dragged = m_bDragging;
    m_bDragging = false;
    if (dragged && event->button() == Qt::LeftButton && !rect().contains(event->position().toPoint()))
        Q_EMIT figureDropped(m_nFigure, event->globalPosition().toPoint());
}
