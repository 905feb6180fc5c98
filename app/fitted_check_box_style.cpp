/*
 * Caps the check indicator's width and height at the widget's own height: 14 becomes 13 in a
 * 13-pixel box.
 */
#include "app/fitted_check_box_style.h"

#include <QApplication>
#include <QStyleFactory>
#include <QWidget>

namespace vostrel {

// A new instance, because QProxyStyle takes ownership of its base and would otherwise take the
// application's.
FittedCheckBoxStyle::FittedCheckBoxStyle()
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

int FittedCheckBoxStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                                     const QWidget *widget) const {
    const int size = QProxyStyle::pixelMetric(metric, option, widget);
    if ((metric == PM_IndicatorWidth || metric == PM_IndicatorHeight) && widget)
        return qMin(size, widget->height());
    return size;
}

} // namespace vostrel
