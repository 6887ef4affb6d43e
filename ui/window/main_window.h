// The main window: the problem's header line with the previous and next arrows, the board, the list of moves
// made, the tool buttons (undo, redo, save, position setting), the start/stop button and the status and progress
// panel, the menu bar in three languages with the accelerator keys, and the command table that every menu item,
// key and button goes through. The solving threads reach it only through TWindowSolvingUi's queued signals.
#pragma once

#include <QMainWindow>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ui/models/description_links.h"
#include "ui/models/problem_search.h"
#include "ui/window/window_document.h"

class QAction;
class QCheckBox;
class QComboBox;
class QIcon;
class QPixmap;
class QLineEdit;
class QFileSystemWatcher;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;
class TBoardWidget;
class TGlobalRegister;
struct TVerificationResult;
struct TChessboard;
class TPaletteWidget;
class TStatusPanel;
class TWindowSolvingUi;

class TMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // ui: the solving threads' interface, made on this thread (the window does not own it).
    explicit TMainWindow(TWindowSolvingUi& ui, QWidget* parent = nullptr);
    ~TMainWindow() override;

    TWindowDocument& Document() { return m_document; }
    TBoardWidget* Board() const { return m_pBoard; }
    QListWidget* MovesList() const { return m_pMovesList; }
    QLabel* MainVariantMark() const { return m_pMainVariantMark; }
    // The right panel's tabs ("Moves made so far", "Position details"), shown while details exist for the displayed
    // position, and the details list.
    class QTabBar* PanelTabs() const { return m_pPanelTabs; }
    QListWidget* DetailsList() const { return m_pDetailsList; }
    TPaletteWidget* Palette() const { return m_pPalette; }
    TStatusPanel* StatusPanel() const { return m_pStatus; }
    QAction* Action(uint16_t command) const;
    QMenu* Popup(size_t index) const;

    // Opens the collection; an error is shown and the window keeps what it had. True when it was opened.
    bool OpenFile(const QString& path, bool createIfMissing = false);
    // The start: the named file, else the default file of the settings; the two-king problem when none opens.
    void OpenStartupFile(const QString& path);

    // The command table: every menu item, accelerator and button arrives here.
    void OnCommand(uint16_t command);
    // The language of the texts: 0 Polish, 1 English, 2 Ukrainian (written to the settings file).
    void SetLanguage(int language);
    int Language() const;
    // A search (or a solving thread) of any problem is running.
    bool Busy() const;
    // The current problem differs from its saved state (while a search runs: as it was when the search began).
    bool ProblemChanged() const;
    // The status line of the panel.
    void SetStatus(const QString& text);
    QString StatusText() const;
    // The commands whose dialogs are not available in this window yet end here.
    void ShowNotYetAvailable(uint16_t command);
    // A precalculated-data tool (generation, verification, a survey) runs; Stop, Pause and Resume address it.
    bool PrecalcToolRunning() const { return m_bToolRunning; }
    // The short text of the displayed position (the men of both sides and the stored value of its data) as the
    // status text; after edits, pastes and moves on the board.
    void ShowPrecalcInfoForDisplayed();
    // Refreshes the board, the lists, the header and the menu states from the document.
    void Refresh();
    void UpdateMenusAndTools();
    // The problem selector (by number, or a list with the descriptions) and the problem-name editor.
    void OpenProblemSelector(bool listMode);
    void CloseProblemSelector();
    QComboBox* ProblemSelector() const { return m_pSelector; }
    void OpenProblemNameEditor();
    // Closes the editor: with cancel the name goes back to the text before editing; otherwise a changed name
    // is one edit step.
    void CloseProblemNameEditor(bool cancel);
    QLineEdit* ProblemNameEditor() const { return m_pNameEditor; }
    // The variant-name selector: 0 save the moves made as a variant, 1 show, 2 animate, 3 remove, 4 rename the
    // variant named in renameFrom.
    void OpenVariantSelector(int mode, const std::wstring& renameFrom = std::wstring());
    void CommitVariantSelector();
    QComboBox* VariantSelector() const { return m_pVariantSelector; }
    // The tag selector: adding (a listed tag or a new one) or removing a tag of the current problem.
    void OpenTagSelector(bool removeMode);
    void CommitTagSelector();
    QComboBox* TagSelector() const { return m_pTagSelector; }
    // The comment editor of the last move made (the move must belong to a stored variant).
    void CommentLastMove();
    // The comment editor of the move made at the index (0 the first), when it belongs to a stored variant.
    void OpenCommentEditor(size_t index);
    void CloseCommentEditor(bool cancel);
    QLineEdit* CommentEditor() const { return m_pCommentEditor; }
    // Plays the stored variant move by move from the start position (one move per animation pause).
    void AnimateVariant(const std::wstring& name);
    bool AnimationRunning() const;
    // The problems of another file: appended (those this file lacks) or removed (those it has), then saved or
    // dropped again on the user's answer.
    void AppendProblemsOfOtherFile(const QString& path) { AppendOrRemoveProblems(true, path); }
    void RemoveProblemsOfOtherFile(const QString& path) { AppendOrRemoveProblems(false, path); }
    // The commands of a move of the analysed line (its position copied as a problem text or as a FEN, or shown
    // in a new instance of the program).
    void OnLineCommand(uint16_t command, int index);
    // Opens a web address (http or https; with localFile also a file URL) with the desktop's handler; false for
    // any other scheme or a malformed address. The links of problem descriptions go through here.
    bool OpenUrl(const QString& address, bool localFile = false);
    // Checks the FEN placements of any text file against the open collection; the lines of those not found go
    // to the file's name + ".FENNotFound.txt". Returns the message shown.
    QString FindFENsOfOtherFile(const QString& path);
    // The one-time warning about enlarged display text (the start-up calls it once the window shows).
    void CheckDisplayScaling();
    // The Find dialog; on OK the first match is shown.
    void OpenFindDialog();
    // F3 (next), Shift+F3 (previous) or the first match of the last search: goes there and shows the status text,
    // or says that nothing matches. True when a match is shown.
    bool FindMatch(TFindDirection direction, bool suppressSimilarMessage = false);
    // "Find similar positions": the displayed position's placement searched by similarity, the first match shown.
    void FindSimilar();
    // Makes a message box (or the test's recorder) show the text.
    void ShowInformation(const QString& text, const QString& caption = QString());

Q_SIGNALS:
    void solvingStarted();
    void solvingFinished();
    // The open file was changed by another program and read again (or, with unsaved changes, the user warned).
    void fileChangeHandled();
    // The animation of a stored variant ended (played to its end or stopped).
    void animationFinished();
    // An online tablebase answer for the position shown arrived and was drawn.
    void tablebaseAnswerShown();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void RetextMenus();
    void BuildLayout();
    void StartSolvingCurrent(bool allSolutions);
    // Pause of the current problem's search (one thread: the one selected in the progress panel) and resume.
    void PauseSolvingCurrent(bool oneThread);
    void ResumeSolvingCurrent(TChessProblem& problem);
public:
    // The thread selector of the progress panel: the next (up) or previous search shown, -1 ("A") all of them.
    void StepSelectedThread(bool up);
    QToolButton* ThreadSelector() const { return m_pPeekThread; }
private:
    // The dialog commands (main_window_dialogs.cpp).
    void ChooseHeuristicsAndSolve(bool allSolutions);
    bool ShowFindOutcome(const TFindOutcome& outcome);
    void OpenOptionsDialog();
    void OpenSortIndicationsDialog();
    // The running search goes on with a move the user types, at the level (plies left) of the thread.
    void AnalyseEnteredMove(int16_t thread, uint16_t level);
    void SaveTempRegisterCommand(bool askName);
    // The problem's own register file (by the id of its start position); empty, with the error shown, when the
    // start position has no id.
    std::string DefaultTempRegisterPath(const TChessProblem& problem);
    void ShowAboutWindow();
    // The description strip with its links (problem-database numbers, else the first web address) drawn as blue
    // underlined segments; false when the description has none (the strip then takes plain text).
    bool ShowDescriptionLinks(const TChessProblem* problem);
    // The link segment under the point of the strip, -1 for none.
    int DescriptionLinkAt(const QPoint& point) const;
    // The precalculated-data tools (main_window_precalc.cpp): the commands, true when the command was one.
    bool OnPrecalcCommand(uint16_t command);
    // While a tool runs: its Stop, Pause and Resume; true when the command was taken (or must wait).
    bool OnToolControlCommand(uint16_t command);
    // Runs the work on a thread of its own while this thread serves events; false (with a note) when a search
    // or another tool runs.
    bool RunPrecalcTool(const std::function<void()>& work);
    // The status text from a tool's thread, through a queued call.
    void PostToolStatus(const std::string& text);
    void GeneratePrecalcCommand();
    // Verifies the type's data on a thread of its own (Stop ends it); false when no run could start.
    bool VerifyOffUiThread(const std::string& typeText, bool partial, TVerificationResult& result);
    void VerifyPrecalcCommand(bool partial);
    void SurveyCommand(bool fromDisplayedType);
    void ShowGlobalRegisterMemoryStatus();
    // The register of the displayed position's type with one use taken, or null with the note shown (with
    // whiteOnly also for Black to move; shortTexts the stepping's wording).
    TGlobalRegister* RegisterForBrowsing(bool whiteOnly, bool shortTexts);
    void ShowPositionOfIndex(const TChessboard& position);
    void StepPositionOfTypeCommand(int step);
    void ShowPositionIndexInfoCommand();
    void GoToPositionIndexCommand(const QString& text);
    void BrowseMaxMatePositionsCommand(bool backward);
    // Starts the online tablebase lookup of the displayed position when it is a new one (main_window_tablebase.cpp).
    void LookUpTablebaseForDisplayed();
    void PollSolving();
    void OnSquareReleased(int square, int picked, int promotion);
    void OnSquareRightClicked(int square);
    // The right panel: the tabs and the details list when details exist, else the moves list.
    void RefreshRightPanel(bool busy, bool setting);
    void MakeDetailsMove(const TMove& move);
    // What a move on the board came to: the engine's refusal in a box, else the status text; then a refresh.
    void ReportBoardMove(TBoardMoveResult result, const std::wstring& status);
    // The branch marker of the moves list under the point of its viewport (the marker's index), -1 for none.
    int BranchMarkerAt(const QPoint& point) const;
    // A click on a branch marker replays its next variant; the right button opens its variant menu.
    void ReplayNextVariantAt(size_t branch);
    void OpenVariantMenu(size_t branch, const QPoint& globalPosition);
public:
    // The commands of the stored variants (a right click below the moves), enabled as they apply; renaming offers
    // the variant other than the main one that the moves made follow further than the main variant.
    std::unique_ptr<QMenu> VariantCommandsMenu();
    // The context menu of a move of the analysed line: copies of its position, and with the manual engine control
    // the steering of the analysis at that move (next move, swap with the next, move to the end, skip five, skip
    // to an entered move).
    std::unique_ptr<QMenu> LineMenu(int index);
private:
    void PasteFromClipboard(bool mirror);
    void CopyText(const QString& text);
    void SaveFile(bool askName);
    void WatchFile();
    void OnFileChanged();
    // The save question for a changed problem: true to go on (saved, or reverted on No), false on Cancel or a
    // failed save.
    bool AskSaveChanges();
    // Before the collection is replaced: running searches are stopped when the user agrees.
    bool StopSearchesFirst();
    // Stops every search and the regression test and waits for their threads, serving events meanwhile.
    void StopAllSearchesAndWait();
    void AppendOrRemoveProblems(bool append, const QString& path);
    void ChangeThreadCount(int delta);
    // The stipulation by delta moves in the position-setting mode; elsewhere a note says how to get there.
    bool ChangeStipulation(int delta);
    // The progress panel enlarged (taller window) or back; without toggle only refits an enlarged panel.
    void FitWindowToProgressPanel(bool toggle);
    QString AnalysisSettingsText() const;
    // The stored variants as text, one line each (the main variant first); asks whether to include comments.
    QString VariantsText(bool shortNotation);
    void changeEvent(QEvent* event) override;
    // The program's icon: frame -1 idle, 0 to 7 the turning busy icon; paused adds the pause sign.
    static QIcon ProgramIcon(int frame, bool paused);
    static QIcon BranchMarkerIcon();
    // The icon of a cell of the moves list: the comment sign, the branch marker or both.
    static QIcon MoveCellIcon(bool comment, bool branch);
    // The mark of MainVariantMark: 0 start position, 1 main variant followed, 2 left.
    static QPixmap MainVariantMarkPixmap(int mark);
    void UpdateBusyIcon(int state);
    void UpdateTagsTip();
    QString Text(const char* pl, const char* en, const char* uk) const;
    // An inline editable list under the tool row, closed by Esc; Enter calls commit.
    QComboBox* MakeInlineSelector(int top, void (TMainWindow::*commit)());
    void CloseInlineSelector(QComboBox*& selector);
    // A one-line inline editor: Enter or the loss of the focus calls close(false), Esc close(true).
    QLineEdit* MakeInlineEditor(const QRect& area, const QString& text, void (TMainWindow::*close)(bool));
    // Closes the editor (the pointer becomes null first) and returns its text.
    QString TakeInlineEditorText(QLineEdit*& editor);
    void StopAnimation();

    TWindowSolvingUi& m_ui;
    TWindowDocument m_document;
    TBoardWidget* m_pBoard = nullptr;
    QLabel* m_pTitle = nullptr;
    QLabel* m_pDescription = nullptr;
    QComboBox* m_pSelector = nullptr;
    QLineEdit* m_pNameEditor = nullptr;
    std::wstring m_nameBeforeEditing;
    QComboBox* m_pVariantSelector = nullptr;
    int m_nVariantSelectorMode = 0;
    std::wstring m_renameFrom;
    QComboBox* m_pTagSelector = nullptr;
    bool m_bTagRemoveMode = false;
    QLineEdit* m_pCommentEditor = nullptr;
    std::wstring m_commentVariant;
    size_t m_nCommentIndex = 0;
    std::wstring m_commentBeforeEditing;
    QTimer* m_pAnimation = nullptr;
    QToolButton* m_pThreads = nullptr;
    QToolButton* m_pPeekThread = nullptr;
    QLabel* m_pArrows = nullptr;
    std::vector<QLabel*> m_coordinates;
    bool m_bPanelEnlarged = false;
    bool m_bChangedWhenBusy = false;
    bool m_bRegressionStarted = false;
    class QSystemTrayIcon* m_pTray = nullptr;
    TStatusPanel* m_pStatus = nullptr;
    QLabel* m_pElapsed = nullptr;
    QLabel* m_pRegisterCount = nullptr;
    QCheckBox* m_pRemainingMoves = nullptr;
    QTimer* m_pBusyTimer = nullptr;
    int m_nBusyFrame = 0;
    int m_nBusyRunning = 0;
    int m_nBusyPaused = 0;
    QTimer* m_pElapsedTimer = nullptr;
    std::map<uint32_t, int64_t> m_elapsedSeconds;
    QListWidget* m_pMovesList = nullptr;
    QLabel* m_pMainVariantMark = nullptr; // beside the last move made; its "mark" property: 0, 1 or 2
    class QTabBar* m_pPanelTabs = nullptr;
    QListWidget* m_pDetailsList = nullptr;
    int m_nRightPanelTab = 0; // 0 the moves made, 1 the position details
    std::vector<TWindowDocument::TVariantBranch> m_branches; // the branch markers of the moves list
    // The marker clicked last and the variants it replayed since (repeated clicks go through its variants).
    size_t m_nReplayMarkerPly = SIZE_MAX;
    bool m_bReplayMarkerEnd = false;
    std::set<std::wstring> m_replayed;
    TPaletteWidget* m_pPalette = nullptr;
    QLabel* m_pSettingHelp = nullptr;
    QPushButton* m_pStartStop = nullptr;
    QToolButton* m_pUndo = nullptr;
    QToolButton* m_pRedo = nullptr;
    QToolButton* m_pSave = nullptr;
    QToolButton* m_pHand = nullptr;
    QToolButton* m_pOptions = nullptr;
    QToolButton* m_pAddTag = nullptr;
    QToolButton* m_pPrevious = nullptr;
    QToolButton* m_pNext = nullptr;
    std::map<uint16_t, QAction*> m_actions;
    std::vector<QMenu*> m_popups;
    QMenu* m_pAffinityMenu = nullptr;
    uint64_t m_nShownAffinity = 0; // the processor items' checks as last shown
    QTimer* m_pSolvingPoll = nullptr;
    bool m_bWasBusy = false;
    uint32_t m_nStopRequestedId = 0; // the problem whose stop is posted again until its search takes it
    QFileSystemWatcher* m_pWatcher = nullptr;
    qint64 m_nFileTime = 0;
    qint64 m_nFileSize = 0;
    int m_nAppliedLanguage = -1;
    TProblemSearchResults m_searchResults; // the last problem search, for F3 and Shift+F3
    TDescriptionSegments m_descriptionSegments; // the strip's segments while it shows links
    uint32_t m_nTablebaseProblemId = 0; // the problem whose tablebase answers are loaded
    std::string m_sLookedUpFen;         // the position looked up last
    bool m_bToolRunning = false;
    std::atomic<uint8_t> m_toolCommand{0}; // the running tool's command: 0 run, 1 pause, 3 stop
};
