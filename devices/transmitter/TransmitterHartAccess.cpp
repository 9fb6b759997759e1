// CTransmitterHartAccess: each operation runs its group's or request's table.
#include "devices/transmitter/TransmitterHartAccess.h"

int CTransmitterHartAccess::Read(TransmitterReadGroup group, LONG& reason, _bstr_t& answer)
{
    CReadEngine::Run(*this, TransmitterReadGroupTable(group), reason, answer);
    return 0;
}

int CTransmitterHartAccess::ReadInformation(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(TransmitterReadGroup::ReadInformation, reason, answer);
}

int CTransmitterHartAccess::ReadHartInformation(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(TransmitterReadGroup::ReadHartInformation, reason, answer);
}

int CTransmitterHartAccess::ReadSensorInformation(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(TransmitterReadGroup::ReadSensorInformation, reason, answer);
}

int CTransmitterHartAccess::ReadSensorConfiguration(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(TransmitterReadGroup::ReadSensorConfiguration, reason, answer);
}

int CTransmitterHartAccess::ReadCallendarVanDusen(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(TransmitterReadGroup::ReadCallendarVanDusen, reason, answer);
}

int CTransmitterHartAccess::ReadWorkingRange(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(TransmitterReadGroup::ReadWorkingRange, reason, answer);
}

int CTransmitterHartAccess::ReadTable(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(TransmitterReadGroup::ReadTable, reason, answer);
}

int CTransmitterHartAccess::ReadDisplay(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(TransmitterReadGroup::ReadDisplay, reason, answer);
}

int CTransmitterHartAccess::ReadOutputRelay(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(TransmitterReadGroup::ReadOutputRelay, reason, answer);
}

int CTransmitterHartAccess::ReadDeviceIdAndWriteProtect(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(TransmitterReadGroup::ReadDeviceIdAndWriteProtect, reason, answer);
}

int CTransmitterHartAccess::ReadHartConfiguration(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(TransmitterReadGroup::ReadHartConfiguration, reason, answer);
}

int CTransmitterHartAccess::ReadDiagnosis(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(TransmitterReadGroup::ReadDiagnosis, reason, answer);
}

int CTransmitterHartAccess::ReadObserve(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(TransmitterReadGroup::ReadObserve, reason, answer);
}

int CTransmitterHartAccess::ReadChangeCounters(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(TransmitterReadGroup::ReadChangeCounters, reason, answer);
}

int CTransmitterHartAccess::ReadTemperature(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(TransmitterReadGroup::ReadTemperature, reason, answer);
}

int CTransmitterHartAccess::ReadCalTemperature(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(TransmitterReadGroup::ReadCalTemperature, reason, answer);
}

int CTransmitterHartAccess::ReadCurrent(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(TransmitterReadGroup::ReadCurrent, reason, answer);
}

int CTransmitterHartAccess::ReadMaxMin(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(TransmitterReadGroup::ReadMaxMin, reason, answer);
}
