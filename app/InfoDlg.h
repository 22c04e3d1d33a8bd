#pragma once
// The about box of the help menu and, in splash mode, the picture shown
// while the program starts: the title picture, the address lines, the web
// link and OK.
#include <QDialog>

class QLabel;
class QPushButton;

namespace vk {

class TInfoDlg : public QDialog {
public:
    explicit TInfoDlg(QWidget* parent = nullptr);

    // Loads the title picture (any letter case of the name in the program
    // folder); without the file the program's own title is drawn.
    void LoadTitle(const std::string& fileName);
    // Frameless, as high as the picture plus one pixel, the colour 0x459C7B
    // transparent and a white frame around the picture.
    void SetSplashMode();
    bool SplashMode() const { return splash_; }
    // The places of the labels and the button: centred with the fraction cut
    // off, the link 10 pixels below the address, OK 34 pixels below the
    // link's top, the form OK's top + 65 high.
    void ArrangeControls();
    // The web page the link opens: German for the German UI, else English.
    static const char* HomePage(int language);

    QLabel* Titel = nullptr;
    QLabel* L_Adresse = nullptr;
    QLabel* WebLabel = nullptr;
    QPushButton* OKBtn = nullptr;

    static constexpr unsigned kSplashKey = 0x459C7B;   // 0x00BBGGRR

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool splash_ = false;
};

} // namespace vk
