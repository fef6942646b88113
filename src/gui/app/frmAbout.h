// The About box: banner, application icon, product name, version and a notice line.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* aParent = nullptr);

    QLabel* ProductName() const { return FProductName; }
    QLabel* Version() const { return FVersion; }
    QPushButton* OkButton() const { return FOk; }

protected:
    bool event(QEvent* aEvent) override;

private:
    void Retranslate();

    QLabel* FBanner;
    QLabel* FIcon;
    QLabel* FProductName;
    QLabel* FVersion;
    QLabel* FNotice;
    QPushButton* FOk;
};
