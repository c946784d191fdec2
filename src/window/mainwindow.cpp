/*
 * Builds the fixed-size window's controls into the shared layout struct ui_, chains their keyboard
 * order, then creates the controllers and connects them. Each controller is handed ui_ and the
 * controllers made before it, so the order of construction in Wire matters. Saved choices are
 * restored and drive watching starts only after every controller and connection exists. Esc and
 * closing go to the copy and auto-copy controllers first, so running writers are asked to stop, or
 * can keep the window open.
 */
#include "window/mainwindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>

#include "window/autocopy.h"
#include "window/categoriescontroller.h"
#include "window/checkrowlist.h"
#include "window/choiceskeeper.h"
#include "window/copycontroller.h"
#include "window/copyprogress.h"
#include "window/destinationscontroller.h"
#include "window/drivescontroller.h"
#include "window/extensionboxes.h"
#include "window/fonts.h"
#include "window/foundlistmenu.h"
#include "window/geometry.h"
#include "window/mp3switch.h"
#include "window/objectnames.h"
#include "window/progressbar.h"
#include "window/searchcontroller.h"
#include "window/sourcescontroller.h"
#include "window/statusline.h"

namespace names = objectnames;

namespace {
// Marked for translation under the MainWindow context but left untranslated here; BuildStatus
// translates it at use with tr, which looks it up in that same context.
const char* const kInstructions = QT_TRANSLATE_NOOP(
    "MainWindow",
    "先选择来源文件的位置，然后右边列表中选择要搜索的磁盘或目录，设定搜索条件，点击搜索，右边列表显示查找到的影音文件，"
    "选中要复制的文件，并在左边列表选择要复制到的磁盘或目录，点击复制即可。");

// A radio button child of parent with its object name and a fixed size at left, top; radio buttons
// that share a parent are mutually exclusive by Qt's default, so each frame's options form one
// group.
QRadioButton* MakeOption(QWidget* parent, const QString& name, const QString& caption, int left, int top) {
    auto* option = new QRadioButton(caption, parent);
    option->setObjectName(name);
    option->setGeometry(TwipsRect(left, top, 1095, 255));
    return option;
}

// The system's scroll-bar colour, which Qt's palette does not hold: a groove a shade off the
// window's face, darker on a light face and lighter on a dark one, so that the strip the
// progress bar runs in shows in any style.
QColor ScrollBarColour(const QPalette& palette) {
    const QColor face = palette.color(QPalette::Active, QPalette::Window);
    const auto shade = [&](int towards, double share) {
        // int() truncates, so fractional channel values are dropped rather than rounded.
        const auto mix = [&](int channel) { return int(channel + (towards - channel) * share); };
        return QColor(mix(face.red()), mix(face.green()), mix(face.blue()));
    };
    // A light face moves a sixth of the way to black, a dark one a fifth of the way to white: a
    // grey face of 240 gives 240 - 240/6 = 200 per channel, and a face of 40 gives 40 + 215 * 0.2
    // = 83.
    return face.lightness() >= 128 ? shade(0, 1.0 / 6) : shade(255, 0.2);
}

// All buttons share one column and size; only top differs. autoDefault is kept off, so a button
// does not become a default button when it takes focus.
QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, int top) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(TwipsRect(2760, top, 855, 375));
    button->setAutoDefault(false);
    return button;
}
}  // namespace

// The flags leave only a title and a close button, and setFixedSize keeps one size. Controls must
// exist before the tab order is chained and before Wire hands ui_ to controllers that read its
// pointers.
MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(QStringLiteral("Tarn"));
    setFixedSize(689, 458);
    // Set before anything else, since helpers made from ui_, such as Mp3Switch, parent their
    // objects to ui_.window.
    ui_.window = this;
    BuildControls();
    SetTabOrder();
    Wire();
}

MainWindow::~MainWindow() = default;

void MainWindow::showEvent(QShowEvent* event) {
    // Centres the frame on the screen's available area on the first show only, so later shows keep
    // the place the user moved the window to; with no screen the window is not moved.
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        // The first control of the tab order, so that the keyboard can start at once.
        ui_.sourceList->setFocus(Qt::ActiveWindowFocusReason);
    }
    QWidget::showEvent(event);
}

void MainWindow::BuildControls() {
    BuildSourceFrame();
    BuildExtensionFrame();
    BuildDestinationFrame();
    BuildButtons();
    BuildStatus();

    // A child of the window rather than of a frame, so its geometry is in window coordinates.
    ui_.sourceList = new CheckRowList(this);
    ui_.sourceList->setObjectName(QLatin1String(names::kSourceList));
    ui_.sourceList->setGeometry(TwipsRect(3720, 0, 6495, 6570));
    QFont listFont = SongFont(9);
    listFont.setUnderline(true);
    ui_.sourceList->setFont(listFont);
    QPalette listColours = ui_.sourceList->palette();
    // setColor without a colour group sets the role in every group, so the text keeps the window's
    // active highlight colour even while the window is inactive.
    listColours.setColor(QPalette::Text, palette().color(QPalette::Active, QPalette::Highlight));
    ui_.sourceList->setPalette(listColours);
}

void MainWindow::BuildSourceFrame() {
    ui_.sourceFrame = new QGroupBox(tr("选择来源"), this);
    ui_.sourceFrame->setObjectName(QLatin1String(names::kSourceFrame));
    ui_.sourceFrame->setGeometry(TwipsRect(120, 120, 3495, 855));
    // Each button's index in sourceKind matches the index in its object name: fm(0), fm(1), fm(2).
    ui_.sourceKind = {MakeOption(ui_.sourceFrame, names::Indexed(names::kSourceKind, 0), tr("本地目录"), 120, 360),
                      MakeOption(ui_.sourceFrame, names::Indexed(names::kSourceKind, 1), tr("移动磁盘"), 1200, 360),
                      MakeOption(ui_.sourceFrame, names::Indexed(names::kSourceKind, 2), tr("网络资源"), 2280, 360)};
}

void MainWindow::BuildExtensionFrame() {
    ui_.extensionFrame = new QGroupBox(tr("搜索条件"), this);
    ui_.extensionFrame->setObjectName(QLatin1String(names::kExtensionFrame));
    ui_.extensionFrame->setGeometry(TwipsRect(120, 1080, 3495, 1755));
    extensions_ = new ExtensionBoxes(ui_, this);
}

void MainWindow::BuildDestinationFrame() {
    ui_.destinationFrame = new QGroupBox(tr("输出选择"), this);
    ui_.destinationFrame->setObjectName(QLatin1String(names::kDestinationFrame));
    ui_.destinationFrame->setGeometry(TwipsRect(120, 2880, 2535, 2295));
    // These buttons have destinationFrame as their parent, so they form a group apart from the
    // source options.
    ui_.destinationKind = {
        MakeOption(ui_.destinationFrame, names::Indexed(names::kDestinationKind, 0), tr("移动磁盘"), 120, 240),
        MakeOption(ui_.destinationFrame, names::Indexed(names::kDestinationKind, 1), tr("本地目录"), 1320, 240)};
    // A child of destinationFrame, so its rect is measured from the frame's corner.
    ui_.destinationList = new CheckRowList(ui_.destinationFrame);
    ui_.destinationList->setObjectName(QLatin1String(names::kDestinationList));
    ui_.destinationList->setGeometry(TwipsRect(120, 480, 2295, 1740));
}

void MainWindow::BuildButtons() {
    // The buttons stand 480 apart down one column; the & in a caption makes the next letter the
    // button's Alt shortcut.
    ui_.searchButton = MakeButton(this, QLatin1String(names::kSearchButton), tr("搜索(&S)"), 2880);
    ui_.selectAllButton = MakeButton(this, QLatin1String(names::kSelectAllButton), tr("全选(&A)"), 3360);
    ui_.copyButton = MakeButton(this, QLatin1String(names::kCopyButton), tr("复制(&C)"), 3840);
    ui_.openButton = MakeButton(this, QLatin1String(names::kOpenButton), tr("打开(&O)"), 4320);
    ui_.formatOrNewButton = MakeButton(this, QLatin1String(names::kFormatOrNewButton), tr("格盘(&D)"), 4800);
}

void MainWindow::BuildStatus() {
    // Five lines of 9-point Chinese must fit the label's 65 pixels, so lines are set close; a
    // translation sets the line height its script needs.
    ui_.instructions =
        new QLabel(QStringLiteral("<p style=\"line-height:%1\">%2</p>")
                       .arg(tr("68%", "line height of the instructions below the buttons"), tr(kInstructions)),
                   this);
    ui_.instructions->setObjectName(QLatin1String(names::kInstructions));
    ui_.instructions->setGeometry(TwipsRect(120, 5280, 3495, 975));
    ui_.instructions->setWordWrap(true);
    ui_.instructions->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    ui_.statusLine = new StatusLine(tr("请选择来源和搜索条件。"), this);
    ui_.statusLine->setObjectName(QLatin1String(names::kStatusLine));
    ui_.statusLine->setGeometry(TwipsRect(120, 6360, 3495, 255));
    QPalette status = ui_.statusLine->palette();
    // The status text takes the window's highlight colour, as the source list does.
    status.setColor(QPalette::WindowText, palette().color(QPalette::Active, QPalette::Highlight));
    ui_.statusLine->setPalette(status);

    ui_.progressStrip = new QWidget(this);
    ui_.progressStrip->setObjectName(QLatin1String(names::kProgressStrip));
    ui_.progressStrip->setGeometry(TwipsRect(120, 6600, kProgressAreaTwips, 255));
    // Without autoFillBackground the strip would not paint its Window colour, and the groove would
    // not show.
    ui_.progressStrip->setAutoFillBackground(true);
    QPalette strip = ui_.progressStrip->palette();
    strip.setColor(QPalette::Window, ScrollBarColour(palette()));
    strip.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
    ui_.progressStrip->setPalette(strip);

    // A child of the strip, so its rect is relative to the strip; it starts narrow at the strip's
    // left edge.
    ui_.progressBar = new ProgressBar(ui_.progressStrip);
    ui_.progressBar->setObjectName(QLatin1String(names::kProgressBar));
    ui_.progressBar->setGeometry(TwipsRect(0, 0, 15, 230));
}

void MainWindow::SetTabOrder() {
    // Begins with sourceList, the control showEvent focuses, so Tab starts from there.
    QList<QWidget*> order = {ui_.sourceList, ui_.searchButton, ui_.sourceKind[0], ui_.sourceKind[1], ui_.sourceKind[2]};
    order += QList<QWidget*>(ui_.extensionBoxes.begin(), ui_.extensionBoxes.end());
    order += {ui_.destinationKind[0], ui_.destinationKind[1], ui_.destinationList,  ui_.copyButton,
              ui_.selectAllButton,    ui_.openButton,         ui_.formatOrNewButton};
    // Links each widget to the next, so n widgets make n - 1 links. With no extension boxes, the
    // source options link straight to the destination options. The chain is remade on
    // BoxesChanged, so new boxes join it between the two.
    for (qsizetype i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
}

void MainWindow::Wire() {
    drives_ = std::make_unique<DrivesController>(this, mode_);
    sources_ = std::make_unique<SourcesController>(ui_, mode_, *drives_);
    destinations_ = std::make_unique<DestinationsController>(ui_, *drives_);
    search_ = std::make_unique<SearchController>(ui_, mode_, *sources_, *drives_);
    copy_ = std::make_unique<CopyController>(ui_, mode_, *sources_, *search_, *destinations_, *drives_);
    categories_ = std::make_unique<CategoriesController>(ui_, *sources_, *destinations_);
    // The lambdas read sources_ and destinations_ through this when they are called, not when they
    // are registered.
    drives_->Follow(
        ui_.sourceList, [this] { return sources_->ShowsDrives(); }, [this] { sources_->ShowDrivesAgain(); });
    drives_->Follow(
        ui_.destinationList, [this] { return destinations_->ShowsDrives(); }, [this] { destinations_->ShowChosen(); });
    foundMenu_ = std::make_unique<FoundListMenu>(ui_, *sources_);
    choices_ = std::make_unique<ChoicesKeeper>(ui_, *extensions_, *sources_, nullptr);
    // Ticks go to the search controller; a change in the set of boxes only rebuilds the tab order.
    connect(extensions_, &ExtensionBoxes::TicksChanged, search_.get(), &SearchController::OnExtensionClick);
    connect(extensions_, &ExtensionBoxes::BoxesChanged, this, &MainWindow::SetTabOrder);
    // Not kept in a member: the switch is a QObject child of the window, which deletes it. Its
    // callback remakes the selected total only while no copy runs and the source list is not
    // showing sources.
    new Mp3Switch(ui_, [this] {
        if (!copy_->Running() && !sources_->ShowsSources()) search_->ShowSelectedTotal();
    });
    // Made after copy_, since it takes copy_'s panel.
    autoCopy_ = std::make_unique<AutoCopy>(ui_, mode_, *search_, *sources_, *drives_, copy_->Panel());
    // One Esc for the window, whatever runs: a second shortcut for the same key would make both
    // ambiguous, and neither would fire.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &MainWindow::OnEscape);

    // Last, with every controller and connection in place: restore the saved choices, then start
    // drive watching.
    choices_->RestoreAndKeep();
    drives_->Start();
}

void MainWindow::OnEscape() {
    // Only one thing stops per Esc: a running copy first, then an auto-copy, and otherwise the
    // search.
    if (copy_->Running())
        copy_->AskStop();
    else if (autoCopy_->Running())
        autoCopy_->AskStop();
    else
        search_->Stop();
}

// Closing during a copy, or while sticks are filled, asks first; on 是 the window closes once the
// writers are done.
void MainWindow::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open. autoCopy_ is asked only when copy_ allows the
    // close, because || stops at the first refusal.
    if (!copy_->MayClose() || !autoCopy_->MayClose()) return event->ignore();
    QWidget::closeEvent(event);
}
