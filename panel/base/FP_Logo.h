#pragma once
// Picture of a front panel, from a bitmap, GIF or JPEG file; a 40 x 40
// placeholder while the file is missing.
#include "panel/base/FP_Element.h"

#include <QImage>

namespace vk {

class TLogo : public TFP_Element {
    VK_ELEMENT(TLogo)
public:
    static constexpr size_t MaxFileName = 255;
    static constexpr const char* FileFilter =
        "Bitmap (*.bmp)|*.bmp|Bitmap (*.gif)|*.gif|Bitmap (*.jpg)|*.jpg";

    void StandAloneFiles(std::vector<std::string>& files) const override { files.push_back(FileName); }

    explicit TLogo(QWidget* parent = nullptr);

    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void EditFrame() override;
    void Paint(TCanvas& canvas) override;

    // Resolves the name in the data folders, loads it or makes the
    // placeholder; true when a picture was loaded.
    bool LoadPicture(const std::string& fileName);
    void MakePlaceholder();
    // Element size = picture size + 2 x FrameWidth.
    void FitToPicture();

    std::string FileName;
    QImage Picture;
};

} // namespace vk
