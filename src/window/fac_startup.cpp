/*
 * Sets the window's first state. The extension list comes from the config, and the default is
 * written back when it is empty. Each extension becomes a check box. The first source, extension
 * and destination options are then chosen through their click handlers, so the filter and both
 * lists are filled. Drive watching starts last.
 */
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>

#include "search/extfilter.h"
#include "settings/config.h"
#include "window/fac.h"
#include "window/geometry.h"

namespace {
const QString kListKey = QStringLiteral("扩展名");
const QString kDefaultList = QStringLiteral(".mp4.3gp.avi.wma.wmv.wav.mid.ra.rm.ram.rmvb.mgp.mpeg.mpe.mov");
constexpr int kBoxSpacingTwips = 840;
constexpr int kRowSpacingTwips = 360;
}  // namespace

void Fac::StartUp() {
    QString list = ReadConfig(kListKey);
    if (list.isEmpty()) {
        list = kDefaultList;
        WriteConfig(kListKey, list);
    }
    MakeExtensionBoxes(list);
    So[0]->setChecked(true);
    OnSoClick();
    fm[0]->setChecked(true);
    OnFmClick(0);
    Outs[0]->setChecked(true);
    OnOutsClick(0);
    StartFollowingDrives();
}

// One box per item after the first "."; rows of four beginning with So(0).
void Fac::MakeExtensionBoxes(const QString& list) {
    const QStringList items = list.split(QLatin1Char('.'));
    const QRect first = So[0]->geometry();
    // items[0], the text before the first '.', gets no box; box i sits in column i % 4 and row i /
    // 4 from So(0), so i = 5 goes 840 twips right and 360 twips down.
    for (qsizetype i = 1; i < items.size(); ++i) {
        auto* box = new QCheckBox(items[i], Frame2);
        box->setObjectName(QStringLiteral("So(%1)").arg(i));
        box->setFont(So[0]->font());
        box->setGeometry(first.x() + TwipsToPixels(double((i % 4) * kBoxSpacingTwips)),
                         first.y() + TwipsToPixels(double((i / 4) * kRowSpacingTwips)), first.width(), first.height());
        connect(box, &QCheckBox::clicked, this, &Fac::OnSoClick);
        QWidget::setTabOrder(So.back(), box);
        So.append(box);
    }
}

void Fac::OnSoClick() {
    QStringList ticked;
    for (QCheckBox* box : So)
        if (box->isChecked()) ticked.append(box->text());
    ExtFilter = BuildExtFilter(ticked);
}
