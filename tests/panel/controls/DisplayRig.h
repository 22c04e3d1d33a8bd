#pragma once
// A display component on a sheet with a settable source on each wired input
// and its element linked, for stepping it by hand.
#include "core/ClassRegistry.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "panel/base/Bt_Front.h"
#include "panel/controls/PanelDisplayClasses.h"

#include <QString>

#include <map>
#include <memory>

namespace vk::test {

class TLevelSource : public TIOBauteil {
    VK_CLASS(TLevelSource)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(1);
        Prefix = "SRC";
    }
    void Calculate() override { SetOutputValue(0, Value); }
    Extended Value = 0;
};

// Where a test leaves the picture it rendered, for a look by eye.
inline QString RenderFile(const QString& name)
{
    return QStringLiteral(VK_BINARY_DIR) + QLatin1Char('/') + name;
}

template <class E>
struct DisplayRig {
    std::unique_ptr<E> element = std::make_unique<E>();
    TPlatine sheet;
    TIOBauteil* comp = nullptr;
    std::map<int, TLevelSource*> sources;

    DisplayRig(const char* cls, std::initializer_list<int> wired)
    {
        RegisterCoreClasses();
        RegisterPanelDisplayClasses();
        auto obj = CreateObjectByName(cls);
        comp = static_cast<TIOBauteil*>(obj.get());
        comp->MoveBy(1000 - comp->X, 1000 - comp->Y);
        for (int i : wired) {
            auto src = MakeObject<TLevelSource>();
            src->MoveBy(300 - src->X, comp->In(i).Y - 40 - src->Y);
            sources[i] = &static_cast<TLevelSource&>(sheet.AddObject(std::move(src)));
        }
        sheet.AddObject(std::move(obj));
        for (auto [i, s] : sources)
            sheet.AddWire({s->Out(0).X, s->Out(0).Y}, {comp->In(i).X, comp->In(i).Y});
        LinkFrontElement(*comp, *element);
        sheet.PrepareSimulation();
    }
    ~DisplayRig() { sheet.Objects.clear(); }

    void Set(int input, Extended v) { sources.at(input)->Value = v; }
    void Step() { sheet.SimStep(); }
};

} // namespace vk::test
