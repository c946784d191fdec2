/*
 * Builds Tarn's fixed-size main window: frames, option buttons, extension boxes, the two lists,
 * the buttons and the status area, all placed in twips. It then sets the tab order and makes the
 * controllers for drives, sources, destinations, search, copy and categories. The constructor's
 * order matters: controls exist before the tab order and Wire, and Wire hands each controller the
 * ones made before it. Escape and closing go to the copy controller first.
 */
#include "window/fac.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>

#include "settings/config.h"
#include "window/categoriescontroller.h"
#include "window/checkrowlist.h"
#include "window/copycontroller.h"
#include "window/copyprogress.h"
#include "window/destinationscontroller.h"
#include "window/drivescontroller.h"
#include "window/fonts.h"
#include "window/geometry.h"
#include "window/progressbar.h"
#include "window/searchcontroller.h"
#include "window/sourcescontroller.h"
#include "window/statusline.h"

namespace {
const char* const kInstructions = QT_TRANSLATE_NOOP(
    "Fac",
    "先选择来源文件的位置，然后右边列表中选择要搜索的磁盘或目录，设定搜索条件，点击搜索，右边列表显示查找到的影音文件，"
    "选中要复制的文件，并在左边列表选择要复制到的磁盘或目录，点击复制即可。");

const QString kListKey = QStringLiteral("扩展名");
const QString kDefaultList = QStringLiteral(".mp4.3gp.avi.wma.wmv.wav.mid.ra.rm.ram.rmvb.mgp.mpeg.mpe.mov");
constexpr int kBoxSpacingTwips = 840;
constexpr int kRowSpacingTwips = 360;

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
    // Shade moves each channel that share of the way towards 0 or 255. A light face of 240 becomes
    // 240 − 240/6 = 200, and a dark face of 40 becomes 40 + 215 × 0.2 = 83.
    const auto shade = [&](int towards, double share) {
        const auto mix = [&](int channel) { return int(channel + (towards - channel) * share); };
        return QColor(mix(face.red()), mix(face.green()), mix(face.blue()));
    };
    return face.lightness() >= 128 ? shade(0, 1.0 / 6) : shade(255, 0.2);
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, int top) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(TwipsRect(2760, top, 855, 375));
    button->setAutoDefault(false);
    return button;
}
}  // namespace

Fac::Fac(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(QStringLiteral("Tarn"));
    // The window is fixed at 689 by 458 pixels, and every control below sits at a fixed twip
    // position inside it.
    setFixedSize(689, 458);
    // This is set before any control is built, so ui_ already names the window when the
    // controllers are given it.
    ui_.window = this;
    BuildControls();
    SetTabOrder();
    Wire();
}

Fac::~Fac() = default;

void Fac::showEvent(QShowEvent* event) {
    // Only the first show centres the window and gives focus, so a later show keeps the window
    // where it was moved.
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        // The first control of the tab order, so that the keyboard can start at once.
        ui_.List1->setFocus(Qt::ActiveWindowFocusReason);
    }
    QWidget::showEvent(event);
}

void Fac::BuildControls() {
    BuildSourceFrame();
    BuildConditionFrame();
    BuildOutputFrame();
    BuildButtons();
    BuildStatus();

    ui_.List1 = new CheckRowList(this);
    ui_.List1->setObjectName(QStringLiteral("List1"));
    ui_.List1->setGeometry(TwipsRect(3720, 0, 6495, 6570));
    QFont listFont = SongFont(9);
    listFont.setUnderline(true);
    ui_.List1->setFont(listFont);
    // List entries are drawn in the window palette's highlight colour, with an underlined font.
    QPalette listColours = ui_.List1->palette();
    listColours.setColor(QPalette::Text, palette().color(QPalette::Active, QPalette::Highlight));
    ui_.List1->setPalette(listColours);
}

void Fac::BuildSourceFrame() {
    ui_.Frame1 = new QGroupBox(tr("选择来源"), this);
    ui_.Frame1->setObjectName(QStringLiteral("Frame1"));
    ui_.Frame1->setGeometry(TwipsRect(120, 120, 3495, 855));
    // The three source options sit side by side at 120, 1200 and 2280 twips.
    ui_.fm = {MakeOption(ui_.Frame1, QStringLiteral("fm(0)"), tr("本地目录"), 120, 360),
              MakeOption(ui_.Frame1, QStringLiteral("fm(1)"), tr("移动磁盘"), 1200, 360),
              MakeOption(ui_.Frame1, QStringLiteral("fm(2)"), tr("网络资源"), 2280, 360)};
}

void Fac::BuildConditionFrame() {
    ui_.Frame2 = new QGroupBox(tr("搜索条件"), this);
    ui_.Frame2->setObjectName(QStringLiteral("Frame2"));
    ui_.Frame2->setGeometry(TwipsRect(120, 1080, 3495, 1755));
    // So(0) stands at the first box's place, and AddExtensionBoxes lays out every other box from
    // its geometry.
    auto* first = new QCheckBox(QStringLiteral("mp3"), ui_.Frame2);
    first->setGeometry(TwipsRect(120, 240, 735, 255));
    first->setFont(SongFont(10.5));
    first->setObjectName(QStringLiteral("So(0)"));
    first->setChecked(true);  // "mp3" is ticked at start
    ui_.So = {first};
    AddExtensionBoxes();
}

// One box per item of Tarn.ini's list after its first "."; rows of four beginning with So(0).
void Fac::AddExtensionBoxes() {
    // An empty value is replaced by the default list and written back, so Tarn.ini holds a list
    // from then on.
    QString list = ReadConfig(kListKey);
    if (list.isEmpty()) {
        list = kDefaultList;
        WriteConfig(kListKey, list);
    }
    // The list begins with ".", so items[0] is empty and skipped. Item i becomes So(i), and "mp3"
    // keeps index 0.
    const QStringList items = list.split(QLatin1Char('.'));
    const QRect first = ui_.So[0]->geometry();
    for (qsizetype i = 1; i < items.size(); ++i) {
        auto* box = new QCheckBox(items[i], ui_.Frame2);
        box->setObjectName(QStringLiteral("So(%1)").arg(i));
        box->setFont(ui_.So[0]->font());
        // The column is i % 4 and the row i / 4, counting So(0) as box 0. For example, i = 4
        // starts row 1 under So(0), and i = 5 sits 840 twips to the right of it.
        box->setGeometry(first.x() + TwipsToPixels(double((i % 4) * kBoxSpacingTwips)),
                         first.y() + TwipsToPixels(double((i / 4) * kRowSpacingTwips)), first.width(), first.height());
        ui_.So.append(box);
    }
}

void Fac::BuildOutputFrame() {
    ui_.Frame3 = new QGroupBox(tr("输出选择"), this);
    ui_.Frame3->setObjectName(QStringLiteral("Frame3"));
    ui_.Frame3->setGeometry(TwipsRect(120, 2880, 2535, 2295));
    ui_.Outs = {MakeOption(ui_.Frame3, QStringLiteral("Outs(0)"), tr("移动磁盘"), 120, 240),
                MakeOption(ui_.Frame3, QStringLiteral("Outs(1)"), tr("本地目录"), 1320, 240)};
    // List2 is a child of Frame3, so its twip position counts from the frame's corner.
    ui_.List2 = new CheckRowList(ui_.Frame3);
    ui_.List2->setObjectName(QStringLiteral("List2"));
    ui_.List2->setGeometry(TwipsRect(120, 480, 2295, 1740));
}

void Fac::BuildButtons() {
    // The buttons form one column at 2760 twips, one every 480 twips from 2880 down.
    ui_.Find = MakeButton(this, QStringLiteral("Find"), tr("搜索(&S)"), 2880);
    ui_.Sel = MakeButton(this, QStringLiteral("Sel"), tr("全选(&A)"), 3360);
    ui_.Cop = MakeButton(this, QStringLiteral("Cop"), tr("复制(&C)"), 3840);
    ui_.Copen = MakeButton(this, QStringLiteral("Copen"), tr("打开(&O)"), 4320);
    ui_.Cmd = MakeButton(this, QStringLiteral("Cmd"), tr("格盘(&D)"), 4800);
}

void Fac::BuildStatus() {
    // Five lines of 9-point Chinese must fit the label's 65 pixels, so lines are set close; a
    // translation sets the line height its script needs.
    ui_.Label1 = new QLabel(QStringLiteral("<p style=\"line-height:%1\">%2</p>")
                                .arg(tr("68%", "line height of the instructions below the buttons"), tr(kInstructions)),
                            this);
    ui_.Label1->setObjectName(QStringLiteral("Label1"));
    ui_.Label1->setGeometry(TwipsRect(120, 5280, 3495, 975));
    ui_.Label1->setWordWrap(true);
    ui_.Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    ui_.Lmsg = new StatusLine(tr("请选择来源和搜索条件。"), this);
    ui_.Lmsg->setObjectName(QStringLiteral("Lmsg"));
    ui_.Lmsg->setGeometry(TwipsRect(120, 6360, 3495, 255));
    QPalette status = ui_.Lmsg->palette();
    status.setColor(QPalette::WindowText, palette().color(QPalette::Active, QPalette::Highlight));
    ui_.Lmsg->setPalette(status);

    ui_.Picture1 = new QWidget(this);
    ui_.Picture1->setObjectName(QStringLiteral("Picture1"));
    ui_.Picture1->setGeometry(TwipsRect(120, 6600, kProgressAreaTwips, 255));
    // Picture1 is filled with ScrollBarColour so the strip shows behind the bar, and its text
    // colour is the window's own.
    ui_.Picture1->setAutoFillBackground(true);
    QPalette picture = ui_.Picture1->palette();
    picture.setColor(QPalette::Window, ScrollBarColour(palette()));
    picture.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
    ui_.Picture1->setPalette(picture);

    ui_.Sh1 = new ProgressBar(ui_.Picture1);
    ui_.Sh1->setObjectName(QStringLiteral("Sh1"));
    ui_.Sh1->setGeometry(TwipsRect(0, 0, 15, 230));
}

void Fac::SetTabOrder() {
    // Tab order follows the window row by row: List1, Find, the source options, the extension
    // boxes in So order, the output options, List2, then the remaining buttons. Each neighbouring
    // pair is chained with setTabOrder.
    QList<QWidget*> order = {ui_.List1, ui_.Find, ui_.fm[0], ui_.fm[1], ui_.fm[2]};
    order += QList<QWidget*>(ui_.So.begin(), ui_.So.end());
    order += {ui_.Outs[0], ui_.Outs[1], ui_.List2, ui_.Cop, ui_.Sel, ui_.Copen, ui_.Cmd};
    for (qsizetype i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
}

void Fac::Wire() {
    // The controllers are made in this order because each one takes references to those made
    // before it. The unique_ptrs keep them alive for the window's life.
    drives_ = std::make_unique<DrivesController>(this);
    sources_ = std::make_unique<SourcesController>(ui_, *drives_);
    destinations_ = std::make_unique<DestinationsController>(ui_, *drives_);
    search_ = std::make_unique<SearchController>(ui_, *sources_, *drives_);
    copy_ = std::make_unique<CopyController>(ui_, *sources_, *search_, *destinations_, *drives_);
    categories_ = std::make_unique<CategoriesController>(ui_, *sources_, *destinations_);
    // Each list is registered with the test of whether it shows drives now and with how its owner
    // refills it when a drive is found gone.
    drives_->Follow(
        ui_.List1, [this] { return sources_->ShowsDrives(); }, [this] { sources_->ShowDrivesAgain(); });
    drives_->Follow(
        ui_.List2, [this] { return destinations_->ShowsDrives(); }, [this] { destinations_->ShowChosen(); });
    connect(copy_.get(), &CopyController::RunningChanged, drives_.get(), &DrivesController::SetCopyRunning);
    // One Esc for the window, whatever runs: a second shortcut for the same key would make both
    // ambiguous, and neither would fire.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &Fac::OnEscape);

    // The default choices are ticked, each followed by filling the list it shows. drives_->Start
    // comes last, after both lists are followed.
    ui_.fm[0]->setChecked(true);
    sources_->ShowChosen();
    ui_.Outs[0]->setChecked(true);
    destinations_->ShowChosen();
    drives_->Start();
}

void Fac::OnEscape() {
    // Esc goes to AskStop while a copy runs, and otherwise stops the search.
    if (copy_->Running())
        copy_->AskStop();
    else
        search_->Stop();
}

// Closing during a copy asks first; on 是 the window closes once the writers are done.
void Fac::closeEvent(QCloseEvent* event) {
    // When MayClose refuses, the event is ignored and the window stays open.
    if (!copy_->MayClose()) return event->ignore();
    QWidget::closeEvent(event);
}
