#pragma once
// The front-panel designer: the surface the elements of a panel live on,
// itself an element. It creates elements by class name, selects, moves,
// aligns and stacks them with selection frames, distributes them over the
// panels (tabs), holds the free decorations and the nested designers of
// macro panels, and writes the designer section of project files.
#include "panel/base/FP_Element.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class QRubberBand;
class QTabBar;

namespace vk {

class TSizer;

class TDesign : public TFP_Element {
    VK_ELEMENT(TDesign)
public:
    explicit TDesign(QWidget* parent = nullptr);
    ~TDesign() override;

    // ---- elements ----
    std::vector<std::unique_ptr<TFP_Element>> ElementList;
    // Creates an element by class name on this designer; nullptr for an
    // unknown class name.
    TFP_Element* CreateElement(const std::string& className);
    // Unselects and frees the element.
    void RemoveElement(TFP_Element* e);
    int IndexOfElement(const TFP_Element* e) const;
    void ReadElement(TFP_Element& e, TReader& r, int version);
    void WriteElement(TFP_Element& e, TWriter& w);
    void WriteDesign(TWriter& w);
    void ReadDesign(TReader& r, int version);
    void RestoreZOrder();
    void RenumberElements();
    void DeleteDecorations();
    static bool IsDecoration(const TFP_Element& e);
    static std::string ProjectBaseName(const std::string& file);
    TDesign* ParentDesign() const;
    bool HasOnlyDesigners() const;
    // Union of the element rectangles; drops the selection first.
    TRect ElementsBounds();

    // ---- selection ----
    std::vector<TSizer*> SelectionList;
    void Select(int index);
    void Unselect(int index);
    void UnselectElement(TFP_Element* e);
    bool IsSelected(const TFP_Element* e) const;
    TSizer* SizerOf(const TFP_Element* e) const;
    // The element under a point of the designer, from the top; -1 for none.
    int ElementAt(TPoint p) const;
    // Hit test and selection of a click (Shift adds).
    void ClickAt(TPoint p, bool shift);
    // Selects the elements of this designer that overlap the rectangle.
    void SelectInRect(TRect band);
    // A frame asks to hand the click to an unselected element under it.
    bool SelectRequest(TSizer* sender, TPoint designerPoint);

    // ---- moving, aligning, stacking ----
    void MoveSelection(int dx, int dy);
    void BeginMove();
    void EndMove();
    // The arrow keys and buttons of the window: one step of the first frame.
    void KeyboardMove(int dx, int dy);
    void AlignSelection(int mode);
    void BringSelectionToFront();
    void SendSelectionToBack();
    void DeleteSelection();
    void DuplicateSelection();
    void EditSelection();
    void EditSelectionFrame();
    void EditSelectionWeb();

    // ---- panels ----
    int32_t AktiveFrontplatte = 0;
    void SetAktiveFrontplatte(int32_t n);
    void SetSelectionPanel(int32_t n);
    std::string GetPanelCaption() const;
    void AddPanel();
    void MoveToNewPanel();
    void MoveToPanel(int index);
    // The tab strip of the panel window: given to the root designer only.
    void SetRoot(QTabBar* tabs);
    QTabBar* PanelTabs = nullptr;
    std::function<void()> PanelDialogHandler;

    // ---- modes ----
    bool isEditing = true;
    bool isVisible = true;
    void SetisEditing(bool on);
    void SetisVisible(bool on);
    void SetPopupEnabled(bool on);
    bool RefreshPending = false;
    bool TransparencyDue = false;
    void RefreshTransparency();
    static void SetRepaintAtNextMouseUp(bool on);
    // Grid offset of a control: the grid stays put across nested designers.
    static TPoint GridOffset(const QWidget* w);

    // The popup menu, rebuilt for the current selection before it opens.
    QMenu* Popup() const { return popup_; }
    void UpdatePopup();

    // The hint of the element under the mouse goes to the panel window
    // (empty text hides it). Set by the window.
    static std::function<void(const std::string& text, TPoint windowPoint)>& HintHandler();
    // The hint for a point of this designer. Its elements are disabled in
    // design mode and get no mouse moves: the window passes them on here.
    void ShowHintAt(TPoint p) { showHint(p); }

    // ---- element overrides ----
    void ApplyDefaultState() override;
    void SetFrontplattenNR(int32_t n) override;
    void SaveState(TIniFile& ini, const std::string& prefix) override;
    bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
    bool IsNamed(const std::string& prefix, const std::string& target) override;
    void HotkeyDown(uint16_t key, uint8_t shift) override;
    void HotkeyUp(uint16_t key, uint8_t shift) override;
    void Paint(TCanvas& canvas) override;

    // ---- web pages (DesignWeb.cpp) ----
    // Appends the published elements of panel n (every panel when n is
    // negative), or with a web name only that element's detail page.
    void BuildWebPage(int n, const std::string& webName, TStringList& lines);
    // Applies an action code, or with code 12 submitted form values, to the
    // elements the decoded data names.
    void ApplyWebAction(const std::string& data, int code);
    void WebTitle(TStringList& lines) override;
    void WebPageSnapshot(TStringList& lines) override;
    bool GetPublished() const override;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void applySizeable();
    void copyRecordInto(TFP_Element& from, TFP_Element& to);
    // The first selected element's properties onto every other selected one.
    void copyOntoRestOfSelection(TFP_Element& first);
    std::string nestedPrefix(const std::string& prefix) const;
    bool onThisDesigner(const TFP_Element* e) const;
    void showHint(TPoint p);

    QMenu* popup_ = nullptr;
    bool popupEnabled_ = true;
    TPoint downPoint_;
    bool banding_ = false;
    TRect band_;
    QRubberBand* rubber_ = nullptr;
};

} // namespace vk
