#pragma once

#include <QProxyStyle>

namespace vostrel {

// The window's style, with a check box indicator no taller than the check box itself: the
// design gives chkSubject 13 pixels, and the indicator of Qt's own styles is 14.
class FittedCheckBoxStyle final : public QProxyStyle {
public:
    // The application's style underneath; owned by this.
    FittedCheckBoxStyle();
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
};

} // namespace vostrel
