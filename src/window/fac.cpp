#include "window/fac.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>

#include "window/copyprogress.h"
#include "window/checkrowlist.h"
#include "window/fonts.h"
#include "window/geometry.h"
#include "window/progressbar.h"
#include "window/statusline.h"

namespace {
const char* const kInstructions = QT_TRANSLATE_NOOP(
    "Fac",
    "先选择来源文件的位置，然后右边列表中选择要搜索的磁盘或目录，设定搜索条件，点击搜索，右边列表显示查找到的影音文件，"
    "选中要复制的文件，并在左边列表选择要复制到的磁盘或目录，点击复制即可。");

QRadioButton* MakeOption(QWidget* parent, const QString& name, const QString& caption, int left, int top) {
    auto* option = new QRadioButton(caption, parent);
    option->setObjectName(name);
    option->setGeometry(TwipsRect(left, top, 1095, 255));
    return option;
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
    setFixedSize(689, 458);
    BuildControls();
    SetTabOrder();
    ConnectHandlers();
    StartUp();
}

void Fac::showEvent(QShowEvent* event) {
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        // The first control of the tab order, so that the keyboard can start at once.
        List1->setFocus(Qt::ActiveWindowFocusReason);
    }
    QWidget::showEvent(event);
}

void Fac::BuildControls() {
    BuildSourceFrame();
    BuildConditionFrame();
    BuildOutputFrame();
    BuildButtons();
    BuildStatus();

    List1 = new CheckRowList(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(TwipsRect(3720, 0, 6495, 6570));
    QFont listFont = SongFont(9);
    listFont.setUnderline(true);
    List1->setFont(listFont);
    QPalette listColours = List1->palette();
    listColours.setColor(QPalette::Text, palette().color(QPalette::Active, QPalette::Highlight));
    List1->setPalette(listColours);
}

void Fac::BuildSourceFrame() {
    Frame1 = new QGroupBox(tr("选择来源"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(120, 120, 3495, 855));
    fm = {MakeOption(Frame1, QStringLiteral("fm(0)"), tr("本地目录"), 120, 360),
          MakeOption(Frame1, QStringLiteral("fm(1)"), tr("移动磁盘"), 1200, 360),
          MakeOption(Frame1, QStringLiteral("fm(2)"), tr("网络资源"), 2280, 360)};
}

void Fac::BuildConditionFrame() {
    Frame2 = new QGroupBox(tr("搜索条件"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(TwipsRect(120, 1080, 3495, 1755));
    auto* first = new QCheckBox(QStringLiteral("mp3"), Frame2);
    first->setGeometry(TwipsRect(120, 240, 735, 255));
    first->setFont(SongFont(10.5));
    first->setObjectName(QStringLiteral("So(0)"));
    So = {first};
}

void Fac::BuildOutputFrame() {
    Frame3 = new QGroupBox(tr("输出选择"), this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setGeometry(TwipsRect(120, 2880, 2535, 2295));
    Outs = {MakeOption(Frame3, QStringLiteral("Outs(0)"), tr("移动磁盘"), 120, 240),
            MakeOption(Frame3, QStringLiteral("Outs(1)"), tr("本地目录"), 1320, 240)};
    List2 = new CheckRowList(Frame3);
    List2->setObjectName(QStringLiteral("List2"));
    List2->setGeometry(TwipsRect(120, 480, 2295, 1740));
}

void Fac::BuildButtons() {
    Find = MakeButton(this, QStringLiteral("Find"), tr("搜索(&S)"), 2880);
    Sel = MakeButton(this, QStringLiteral("Sel"), tr("全选(&A)"), 3360);
    Cop = MakeButton(this, QStringLiteral("Cop"), tr("复制(&C)"), 3840);
    Copen = MakeButton(this, QStringLiteral("Copen"), tr("打开(&O)"), 4320);
    Cmd = MakeButton(this, QStringLiteral("Cmd"), tr("格盘(&D)"), 4800);
}

void Fac::BuildStatus() {
    // Five lines of 9-point Chinese must fit the label's 65 pixels, so lines are set close; a
    // translation sets the line height its script needs.
    Label1 = new QLabel(QStringLiteral("<p style=\"line-height:%1\">%2</p>")
                            .arg(tr("68%", "line height of the instructions below the buttons"), tr(kInstructions)),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(TwipsRect(120, 5280, 3495, 975));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Lmsg = new StatusLine(tr("请选择来源和搜索条件。"), this);
    Lmsg->setObjectName(QStringLiteral("Lmsg"));
    Lmsg->setGeometry(TwipsRect(120, 6360, 3495, 255));
    QPalette status = Lmsg->palette();
    status.setColor(QPalette::WindowText, palette().color(QPalette::Active, QPalette::Highlight));
    Lmsg->setPalette(status);

    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(TwipsRect(120, 6600, kProgressAreaTwips, 255));
    Picture1->setAutoFillBackground(true);
    QPalette picture = Picture1->palette();
    picture.setColor(QPalette::Window, palette().color(QPalette::Button));
    picture.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
    Picture1->setPalette(picture);

    Sh1 = new ProgressBar(Picture1);
    Sh1->setObjectName(QStringLiteral("Sh1"));
    Sh1->setGeometry(TwipsRect(0, 0, 15, 230));
}

void Fac::SetTabOrder() {
    QList<QWidget*> order = {List1, Find};
    order += {fm[0], fm[1], fm[2], So[0], Outs[0], Outs[1], List2, Cop, Sel, Copen, Cmd};
    for (qsizetype i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
}

void Fac::ConnectHandlers() {
    auto* sources = new QButtonGroup(this);
    for (int i = 0; i < fm.size(); ++i) sources->addButton(fm[i], i);
    connect(sources, &QButtonGroup::idClicked, this, &Fac::OnFmClick);
    auto* outputs = new QButtonGroup(this);
    for (int i = 0; i < Outs.size(); ++i) outputs->addButton(Outs[i], i);
    connect(outputs, &QButtonGroup::idClicked, this, &Fac::OnOutsClick);
    connect(So[0], &QCheckBox::clicked, this, &Fac::OnSoClick);
    connect(Find, &QPushButton::clicked, this, &Fac::OnFindClick);
    connect(List1, &CheckRowList::RowClicked, this, &Fac::OnList1Click);
    connect(Sel, &QPushButton::clicked, this, &Fac::OnSelClick);
    connect(Cop, &QPushButton::clicked, this, &Fac::OnCopClick);
    connect(Copen, &QPushButton::clicked, this, &Fac::OnCopenClick);
    connect(Cmd, &QPushButton::clicked, this, &Fac::OnCmdClick);
}

void Fac::ShowMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tarn"), text, QMessageBox::Ok, this);
    box.button(QMessageBox::Ok)->setText(tr("确定"));
    box.exec();
}

void Fac::SetProgressTwips(double twips) {
    const double bounded = std::clamp(twips, 0.0, double(kProgressAreaTwips));
    Sh1->resize(std::max(1, TwipsToPixels(bounded)), Sh1->height());
    Sh1->repaint();
}
