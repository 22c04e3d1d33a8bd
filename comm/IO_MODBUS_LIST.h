#pragma once
// The Modbus request-list interface: runs a user-defined sequence of Modbus
// requests (each on its own device over TCP, RTU or ASCII) one after another,
// each in a worker thread. A falling clock edge, or with AutoWrite a changed
// write text, starts the sequence. Every read request has an output text pin
// for its result ($R1, $R2, ...), every write request an input text pin whose
// text is the value to write ($W1, ...).
//
// The worker runs on a copy of its request and hands its result text back
// through the job it shares with the step; the step takes a finished result
// whole, sets the pins and only then forgets the job. A run that stops, or an
// interface that goes, only tells the worker to give up: the worker owns
// everything it still touches.
#include "comm/ModbusDevice.h"
#include "hardware/framework/Io_ports.h"

#include <memory>
#include <string>

namespace vk {

class TMB_ControlPort : public TIOPort {
public:
    TMB_ControlPort();
    std::string ClassName() const override { return "TMB_ControlPort"; }
    void BuildPins();
};

class TMB_ReadPort : public TIOPort {
public:
    TMB_ReadPort();
    std::string ClassName() const override { return "TMB_ReadPort"; }
};

class TMB_WritePort : public TIOPort {
public:
    TMB_WritePort();
    std::string ClassName() const override { return "TMB_WritePort"; }
};

class TModbusList : public TIOInterface {
public:
    TModbusList();
    ~TModbusList() override;
    static constexpr const char* kClassName = "TModbusList";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "MBL"; }
    std::string BiboName() override;
    std::string Beschriftung() override;

    TModbusLists Lists;
    bool AutoWrite = false;

    void MachEsJetzt() override;
    void ApplyConfig() override;
    const TSettingsTable& Settings() const override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    void SimStart() override;
    void SimStop() override;

    virtual bool StartCondition();
    // Shows the request-list editor on the lists; OK rebuilds the pins.
    void EditRequests();
    void BuildRequestPins();

    TMB_ControlPort* ControlPort() const { return static_cast<TMB_ControlPort*>(Ports[0].get()); }
    TIOPort* ReadPort() const { return Ports[1].get(); }
    TIOPort* WritePort() const { return Ports[2].get(); }
    // A request's worker is running.
    bool WorkerRunning() const { return job_ != nullptr; }

private:
    void TakeResult();
    void Abandon();

    size_t next_ = 0;
    int readIndex_ = 0;
    int writeIndex_ = 0;
    int runningRead_ = -1; // read pin of the running request, or -1
    std::string runningName_;
    std::shared_ptr<TModbusThread> job_;
};

} // namespace vk
