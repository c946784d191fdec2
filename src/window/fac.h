#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class CheckRowList;
class ProgressBar;

// The one window: every control, the state the commands share, and start-up.
// Each command's handler lives in the file named after what it does (fac_*.cpp).
class Fac : public QWidget {
    Q_OBJECT
  public:
    explicit Fac(QWidget* parent = nullptr);

    // Controls, named as the user-facing layout names them.
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QList<QRadioButton*> fm;
    QList<QCheckBox*> So;
    QList<QRadioButton*> Outs;
    CheckRowList* List1 = nullptr;
    CheckRowList* List2 = nullptr;
    QPushButton* Find = nullptr;
    QPushButton* Sel = nullptr;
    QPushButton* Cop = nullptr;
    QPushButton* Copen = nullptr;
    QPushButton* Cmd = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Lmsg = nullptr;
    QWidget* Picture1 = nullptr;
    ProgressBar* Sh1 = nullptr;

    // Shared state.
    bool ListShowsSources = false;
    double SelectedBytes = 0;
    double CopiedBytes = 0;
    QList<QByteArray> SourceRoots;  // root texts of the ticked sources, each searched as itself
    QString ExtFilter;
    double FoundBytes = 0;

    // Event handlers (also called from code where a programmatic change raises them).
    void OnFmClick(int index);    // fac_sources.cpp
    void OnOutsClick(int index);  // fac_sources.cpp
    void OnSoClick();             // fac_startup.cpp
    void OnFindClick();           // fac_search.cpp
    void OnList1Click();          // fac_search.cpp
    void OnSelClick();            // fac_search.cpp
    void OnCopClick();            // fac_copy.cpp
    void OnCmdClick();            // fac_destination.cpp
    void OnCopenClick();          // fac_destination.cpp

    // A modal message box with the program's title and one OK button.
    void ShowMessage(const QString& text);
    // Width of the progress bar in twips (15 twips to a pixel), held inside Picture1.
    void SetProgressTwips(double twips);

    // Copy in progress: a second Cop does nothing meanwhile.
    bool CopyRunning = false;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool centred_ = false;
    void BuildControls();
    void BuildSourceFrame();
    void BuildConditionFrame();
    void BuildOutputFrame();
    void BuildButtons();
    void BuildStatus();
    void SetTabOrder();
    void ConnectHandlers();
    void StartUp();                                // fac_startup.cpp
    void MakeExtensionBoxes(const QString& list);  // fac_startup.cpp
};
