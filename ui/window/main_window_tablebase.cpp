// The online tablebase in the window: each position shown is looked up on a thread of its own, and an answer for
// the position still shown redraws its details; a problem switch drops the answers of the one before and reads
// the cache file of the new one.
#include "ui/window/main_window.h"

#include <QCoreApplication>
#include <QPointer>

#include "core/problem/chess_problem.h"
#include "core/problem/settings.h"
#include "tablebase/lichess_cache_file.h"
#include "tablebase/lichess_lookup.h"

void TMainWindow::LookUpTablebaseForDisplayed()
{
    TChessProblem* problem = m_document.Current();
    TChessboard* displayed = m_document.Displayed();
    if (problem == nullptr || displayed == nullptr || Busy())
        return;
    const bool enabled = Settings()->m_shLichessLevels >= 0;
    if (problem->m_nProblemId != m_nTablebaseProblemId) {
        m_nTablebaseProblemId = problem->m_nProblemId;
        m_sLookedUpFen.clear();
        ClearLiChessAnswers();
        int men = 2;
        for (uint8_t count : problem->m_pRoot->m_byPieceCount)
            men += count;
        if (enabled && men <= LICHESS_MAX_MEN) {
            try {
                LoadLiChessCacheFile(*problem->m_pRoot);
            } catch (...) {
                // A start position that names no cache file: the lookups alone.
            }
        }
    }
    // While a stored variant is played or the problem selector is open the lookups wait.
    if (!enabled || AnimationRunning() || m_pSelector != nullptr)
        return;
    const std::string fen = LiChessFenText(*displayed, LICHESS_MOVE_NUMBER);
    if (fen == m_sLookedUpFen)
        return;
    // The answer arrives on the lookup's thread: only a queued call to this thread, which redraws when the
    // position is still the one shown.
    QPointer<TMainWindow> window(this);
    const int started = LookUpLiChessAsync(*displayed, [window](const std::string& key, int result) {
        QCoreApplication* application = QCoreApplication::instance();
        if (result != LICHESS_LOOKUP_STORED || application == nullptr)
            return;
        QMetaObject::invokeMethod(
            application,
            [window, key] {
                if (window == nullptr || window->Busy())
                    return;
                const TChessboard* shown = window->m_document.Displayed();
                if (shown != nullptr && LiChessFenText(*shown, LICHESS_MOVE_NUMBER) == key) {
                    window->Refresh();
                    Q_EMIT window->tablebaseAnswerShown();
                }
            },
            Qt::QueuedConnection);
    });
    // While another lookup is in flight none started: the next refresh tries again.
    if (started != LICHESS_LOOKUP_BUSY)
        m_sLookedUpFen = fen;
}
