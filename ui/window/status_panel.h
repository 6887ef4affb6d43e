// The status and progress panel at the bottom of the window: the status text, or while a search runs the
// solutions found so far, the pass with its special heuristics, the temporary register's memory, the line being
// analysed move by move (the move under the mouse shows its position on the board), the percentage done and the
// node count. The engine's reports arrive as TProgressSnapshot copies made on the engine threads.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// "%dMB" below 1,000 MB, else "%0.1fGB".
std::string FormatMemorySize(uint64_t bytes);
// The temporary register's item count: empty for 0, "949", "1.0k", "10k", "2.0M", ...
std::string FormatTempRegisterCount(uint64_t count);
// "m:ss" below an hour, else "h:mm:ss"; empty for a negative time.
std::string FormatElapsedTime(int64_t seconds);

struct THeuristicOptionValues;

// One special heuristic of the pass as the panel names it, in its colour (0xRRGGBB).
struct THeuristicNameItem {
    std::string m_sText;
    uint32_t m_dwColour = 0;
};
// The names of the mask's bits, lowest first, each with its options in parentheses; the colours tell the
// FindForcedMate settings: the heuristics that the initial edge pass applies orange-red, those that FindForcedMate
// leaves aside grey, those it runs with light blue, the others blue. SH_CAPTUREKNIGHT's form kept by the search
// context (captureKnightMode), when not 0, is added to its options as ", " and two digits.
std::vector<THeuristicNameItem> HeuristicNameItems(uint32_t mask, const THeuristicOptionValues& values,
                                                   uint8_t ffmWithOtherHeuristics, bool initialEdgePass,
                                                   bool runCycleTwice, uint8_t captureKnightMode = 0);

// One move of the analysed line.
struct TProgressMove {
    std::string m_text;
    uint16_t m_wRemaining = 0; // plies left after the move, plus one
    uint16_t m_wPlayed = 0;    // plies from the root to the position after the move
    int16_t m_shThreadId = -1; // the thread id of the search context that made the move
    std::array<uint8_t, 64> m_board{};
};

// What one progress report shows.
struct TProgressSnapshot {
    bool m_bValid = false;
    uint32_t m_nProblemId = 0;
    std::wstring m_solutions;  // "Solutions found so far: ..." or empty
    int m_nPass = 0;
    uint32_t m_dwHeuristics = 0;
    uint64_t m_nRegisterItems = 0;
    double m_dPercent = 0;
    uint64_t m_nNodes = 0;
    std::vector<TProgressMove> m_line;
    std::vector<THeuristicNameItem> m_heuristicNames;
    int16_t m_shThreadNumber = 0; // the number of the reporting search in the thread selector, 0 none
};

// "Pass n" with " SH(mask h)" when heuristics are on.
std::string PassText(const TProgressSnapshot& snapshot);

class TStatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit TStatusPanel(QWidget* parent = nullptr);
    void SetStatusText(const QString& text);
    QString StatusText() const { return m_status; }
    void SetProgress(const TProgressSnapshot& snapshot);
    // Back to the status text alone.
    void ClearProgress();
    const TProgressSnapshot& Progress() const { return m_progress; }
    // Numbers of the line's White moves: the remaining plies (on) or the move numbers (off).
    void SetShowRemainingMoves(bool on);
    int HoveredLine() const { return m_nHovered; }
    // The mouse is over the pass text: the names of its special heuristics are shown.
    bool HeuristicNamesShown() const { return m_bNamesShown; }
    QRect PassTextRect() const { return m_passRect; }
    // The index of the line's move under the point, -1 none (valid after a paint).
    int LineAt(const QPoint& point) const;

Q_SIGNALS:
    // The move under the mouse changed (-1: none): the board shows its position meanwhile.
    void lineHovered(int index);
    // A right click on a move of the line: its context menu.
    void lineMenuRequested(int index, const QPoint& globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void SetHovered(int index);

    QString m_status;
    TProgressSnapshot m_progress;
    bool m_bShowRemaining = false;
    int m_nHovered = -1;
    std::vector<QRect> m_moveRects;
    QRect m_passRect;
    bool m_bNamesShown = false;
};
