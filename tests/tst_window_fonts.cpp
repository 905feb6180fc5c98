// The real window with each Japanese font installed here: every label and the check box
// draw their whole text, the mnemonic underline of (J) included.
#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QStyleOptionButton>
#include <QTest>

#include "fakes/window_rig.h"

using namespace vostrel;
using namespace vostrel::fake;

namespace {

// Rows of `area` in which the widget draws anything but its background.
int inkRows(QWidget *w, const QRect &area) {
    const QImage image = w->grab().toImage();
    const QRgb background = image.pixel(image.width() - 1, 0);
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = area.left(); x <= area.right() && x < image.width(); ++x) {
            if (image.pixel(x, y) != background) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

// Whether the text area of w shows as much of its text at its own height as it does with
// room to spare: nothing of the text is cut off.
bool drawsWholeText(QWidget *w, const QRect &textArea) {
    const int own = inkRows(w, textArea);
    const QSize size = w->size();
    w->resize(size.width(), size.height() + 24);
    const int roomy = inkRows(w, textArea);
    w->resize(size);
    return own > 0 && own == roomy;
}

} // namespace

class TstWindowFonts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wholeText_data() {
        QTest::addColumn<QString>("family");
        const QStringList families = QFontDatabase::families(QFontDatabase::Japanese);
        for (const QString &family : families)
            QTest::newRow(qPrintable(family)) << family;
        if (families.isEmpty())
            QFAIL("no Japanese font installed (fonts-ipafont-gothic, fonts-noto-cjk)");
    }
    void wholeText() {
        QFETCH(QString, family);
        WindowRig win;
        QFont font(family);
        font.setPointSize(9);
        win.w->setFont(font);
        auto *chk = win.get<QCheckBox>(Ctl::chkSubject);
        QCOMPARE(chk->fontInfo().family(), QFontInfo(font).family());
        // Its design place and width stay; only its height follows the font.
        QCOMPARE(chk->geometry().topLeft(), QPoint(1020 / 15, 3000 / 15));
        QCOMPARE(chk->width(), 2535 / 15);
        QVERIFY(chk->height() >= 195 / 15);

        QStyleOptionButton option;
        option.initFrom(chk);
        const QRect text = chk->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, chk);
        QVERIFY2(drawsWholeText(chk, text), qPrintable(family));
        for (QLabel *label : win.w->findChildren<QLabel *>()) {
            if (label->text().isEmpty())
                continue;
            QVERIFY2(drawsWholeText(label, label->rect()),
                     qPrintable(family + ": " + label->text()));
        }
    }
};

QTEST_MAIN(TstWindowFonts)
#include "tst_window_fonts.moc"
