#include "ui/window/status_panel.h"

#include <QMouseEvent>
#include <QPainter>

#include <cinttypes>
#include <cstdio>

#include "core/problem/heuristic_names.h"

std::string FormatMemorySize(uint64_t bytes)
{
    const uint64_t megabytes = bytes / 1048576;
    char text[32];
    if (megabytes < 1000)
        std::snprintf(text, sizeof text, "%uMB", static_cast<unsigned>(megabytes));
    else
        std::snprintf(text, sizeof text, "%0.1fGB", static_cast<double>(megabytes) / 1024.0);
    return text;
}

std::string FormatTempRegisterCount(uint64_t n)
{
    char text[32];
    if (n == 0)
        return std::string();
    if (n < 950)
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(n));
    else if (n < 10240)
        std::snprintf(text, sizeof text, "%0.1fk", static_cast<double>(n + 50) / 1024.0);
    else if (n < 972800)
        std::snprintf(text, sizeof text, "%uk", static_cast<unsigned>(n / 1024));
    else if (n < 10485760)
        std::snprintf(text, sizeof text, "%0.1fM", static_cast<double>(n + 50000) / 1048576.0);
    else if (n < 996147200)
        std::snprintf(text, sizeof text, "%uM", static_cast<unsigned>(n / 1048576));
    else
        std::snprintf(text, sizeof text, "%0.1fG", static_cast<double>(n) / 1073741824.0);
    return text;
}

std::string FormatElapsedTime(int64_t seconds)
{
    if (seconds < 0)
        return std::string();
    char text[32];
    if (seconds < 3600)
        std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%d:%02d:%02d", static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

std::string PassText(const TProgressSnapshot& snapshot)
{
    char text[64];
    if (snapshot.m_dwHeuristics != 0)
        std::snprintf(text, sizeof text, "Pass %d SH(%xh) ", snapshot.m_nPass, snapshot.m_dwHeuristics);
    else
        std::snprintf(text, sizeof text, "Pass %d ", snapshot.m_nPass);
    return text;
}

std::vector<THeuristicNameItem> HeuristicNameItems(uint32_t mask, const THeuristicOptionValues& values,
                                                   uint8_t ffmWithOtherHeuristics, bool initialEdgePass,
                                                   bool runCycleTwice, uint8_t captureKnightMode)
{
    constexpr uint32_t FFM_BIT = 0x200, EDGE_BIT = 0x40, CAPTURE_KNIGHT_BIT = 0x800000;
    const bool edgePass = (mask & FFM_BIT) != 0 && initialEdgePass;
    bool blue = false, grey = false;
    if ((mask & FFM_BIT) != 0) {
        if (ffmWithOtherHeuristics == 1 || edgePass || runCycleTwice) {
            grey = ffmWithOtherHeuristics == 0 && !edgePass;
        } else {
            blue = true;
            grey = ffmWithOtherHeuristics == 0;
        }
    }
    std::vector<THeuristicNameItem> items;
    for (int b = 0; b < 32; ++b) {
        const uint32_t bit = uint32_t{1} << b;
        if ((mask & bit) == 0)
            continue;
        // The bit's name with its options, as the heuristics texts show it (no pass suffixes).
        std::string text = HeuristicsToText(bit, values, 2, true, true);
        if (bit == CAPTURE_KNIGHT_BIT && captureKnightMode != 0) {
            char value[8];
            std::snprintf(value, sizeof value, ", %02u", static_cast<unsigned>(captureKnightMode));
            if (!text.empty() && text.back() == ')')
                text.insert(text.size() - 1, value);
            else
                text += std::string("(") + value + ")";
        }
        uint32_t colour = 0x0000FF;
        if (edgePass && (bit == FFM_BIT || bit == EDGE_BIT))
            colour = 0xFF4500;
        else if (grey && bit != FFM_BIT)
            colour = 0xC8C8C8;
        else if (blue && bit != FFM_BIT)
            colour = 0xC8C8FF;
        items.push_back({std::move(text), colour});
    }
    return items;
}

TStatusPanel::TStatusPanel(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

void TStatusPanel::SetStatusText(const QString& text)
{
    m_status = text;
    update();
}

void TStatusPanel::SetProgress(const TProgressSnapshot& snapshot)
{
    m_progress = snapshot;
    if (m_nHovered >= static_cast<int>(m_progress.m_line.size()))
        SetHovered(-1);
    update();
}

void TStatusPanel::ClearProgress()
{
    m_progress = TProgressSnapshot();
    m_moveRects.clear();
    SetHovered(-1);
    update();
}

void TStatusPanel::SetShowRemainingMoves(bool on)
{
    m_bShowRemaining = on;
    update();
}

int TStatusPanel::LineAt(const QPoint& point) const
{
    for (size_t i = 0; i < m_moveRects.size(); ++i)
        if (m_moveRects[i].contains(point))
            return static_cast<int>(i);
    return -1;
}

void TStatusPanel::SetHovered(int index)
{
    if (index == m_nHovered)
        return;
    m_nHovered = index;
    update();
    Q_EMIT lineHovered(index);
}

void TStatusPanel::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const bool names = m_progress.m_bValid && m_passRect.contains(point);
    if (names != m_bNamesShown) {
        m_bNamesShown = names;
        update();
    }
    SetHovered(LineAt(point));
}

void TStatusPanel::leaveEvent(QEvent*)
{
    m_bNamesShown = false;
    SetHovered(-1);
}

void TStatusPanel::mousePressEvent(QMouseEvent* event)
{
    const int index = LineAt(event->position().toPoint());
    if (event->button() == Qt::RightButton && index >= 0)
        Q_EMIT lineMenuRequested(index, event->globalPosition().toPoint());
}

void TStatusPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = rect().adjusted(2, 1, -2, -1);
    m_moveRects.assign(m_progress.m_line.size(), QRect());
    if (!m_progress.m_bValid) {
        painter.drawText(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_status);
        return;
    }
    // Items left to right in rows; one that does not fit the rest of a row starts the next.
    const QFontMetrics metrics(font());
    const int rowHeight = metrics.height();
    int x = area.left(), y = area.top();
    auto place = [&](const QString& text, const QColor& colour, const QColor& background) {
        const int width = metrics.horizontalAdvance(text);
        if (x > area.left() && x + width > area.right()) {
            x = area.left();
            y += rowHeight;
        }
        const QRect box(x, y, width, rowHeight);
        if (y + rowHeight <= area.bottom() + 1) {
            if (background.isValid())
                painter.fillRect(box, background);
            painter.setPen(colour);
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        x += width + 5;
        return box;
    };
    if (!m_progress.m_solutions.empty())
        place(QString::fromStdWString(m_progress.m_solutions) + "... ", Qt::black, QColor());
    m_passRect = place(QString::fromStdString(PassText(m_progress)), Qt::black,
                       m_bNamesShown ? QColor(255, 255, 0) : QColor());
    const uint64_t registerBytes = static_cast<uint64_t>(static_cast<double>(m_progress.m_nRegisterItems) * 96 * 1.36986301369863);
    place(QString::fromStdString("TR=" + FormatMemorySize(registerBytes)), QColor(0x80, 0x80, 0x80), QColor());
    if (m_bNamesShown)
        for (const THeuristicNameItem& name : m_progress.m_heuristicNames)
            place(QString::fromStdString(name.m_sText), QColor::fromRgb(name.m_dwColour), QColor());
    for (size_t i = 0; i < m_progress.m_line.size(); ++i) {
        const TProgressMove& move = m_progress.m_line[i];
        QString text = QString::fromStdString(move.m_text);
        if (i % 2 == 0)
            text = QString::number(m_bShowRemaining ? move.m_wRemaining : (move.m_wPlayed + 1) / 2) + ". " + text;
        // Not yet complete: the candidate moves of the hovered move's ply (searched, mated, depth reached). The
        // node searches enter their per-ply lists in the thread's search state, but which of those lists are still
        // live when a thread reports (plies searched by other threads of a level) is not settled, so nothing is
        // copied from them yet; only the move's position is shown.
        m_moveRects[i] = place(text, Qt::black, static_cast<int>(i) == m_nHovered ? QColor(255, 255, 0) : QColor());
    }
    char figures[64];
    std::snprintf(figures, sizeof figures, "%0.1f%%", m_progress.m_dPercent);
    place(QString::fromLatin1(figures), QColor(0, 0x80, 0), QColor());
    place(QString::number(m_progress.m_nNodes), Qt::black, QColor());
}
