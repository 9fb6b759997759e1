// CTransmitterHartAccess: each operation runs its group's or request's table.
#include "devices/transmitter/TransmitterHartAccess.h"

// Turns the transmitter's named operations into table runs: each read picks a group and goes
// through Read to CReadEngine, each write picks a request table and goes through the inherited
// Write to CWriteEngine. The operations keep no state of their own; the engine gets this object to
// work on, and results come back through reason and answer. A new object has no provider or
// time-outs, so its owner sets them before the first operation. RequestDispatch reaches these
// methods through member pointers and derives the required attribute count from their parameters,
// so changing a signature changes which requests run.
int CTransmitterHartAccess::Read(TransmitterReadGroup group, LONG& reason, _bstr_t& answer)
{
    CReadEngine::Run(*this, TransmitterReadGroupTable(group), reason, answer);
    // The 0 is no sign of success: a failed group returns it too, and callers tell the outcome
    // from reason and answer. The dispatcher discards it.
    return 0;
}

// Tag and address stay unnamed because a read passes neither on. They remain in the signature, the
// tag by value, because RequestOperationTraits matches exactly (_bstr_t, BYTE, LONG&, _bstr_t&,
// ...); without them the dispatch row would not compile.
int CTransmitterHartAccess::ReadInformation(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(TransmitterReadGroup::ReadInformation, reason, answer);
}

int CTransmitterHartAccess::ReadHartInformation(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(TransmitterReadGroup::ReadHartInformation, reason, answer);
}

// With no attribute parameters the row's count is 0, and 0 <= attributes.size() holds for any
// request, so a read still runs when a request carries texts; they are ignored.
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

// The group id given here and the one in the dispatch row are written separately. Both must name
// the same group, or a request would be answered with another group's data.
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

// Its row comes last in the dispatch table although the method stands in the middle here. That is
// harmless, since Find compares ids and not positions.
int CTransmitterHartAccess::ReadHartConfiguration(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(TransmitterReadGroup::ReadHartConfiguration, reason, answer);
}

int CTransmitterHartAccess::ReadDiagnosis(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(TransmitterReadGroup::ReadDiagnosis, reason, answer);
}

// Nothing here resets reason and answer. A caller that reuses the same variables for a second read
// must preset them again, or a failure leaves the first read's result standing.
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

// Differs from ReadTemperature in the group id alone; the two are requested and answered
// separately.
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

// The four attribute parameters set the dispatcher's minimum: a request with three texts never
// gets here and is answered with reason 0 and an empty text, while a fifth text is dropped.
int CTransmitterHartAccess::WriteSensorConfiguration(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer,
                                                     const _bstr_t& attribute1, const _bstr_t& attribute2,
                                                     const _bstr_t& attribute3, const _bstr_t& attribute4)
{
    // The views point into the caller's strings, and the braced list lasts until the end of this
    // full expression. Both outlive the call to Write, but no view may be kept after it returns.
    return Write(TransmitterWriteRequestTable(TransmitterWriteRequest::WriteSensorConfiguration), tag, address, reason,
                 answer, {attribute1.view(), attribute2.view(), attribute3.view(), attribute4.view()});
}

int CTransmitterHartAccess::WriteCallendarVanDusen(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer,
                                                   const _bstr_t& attribute1, const _bstr_t& attribute2,
                                                   const _bstr_t& attribute3, const _bstr_t& attribute4)
{
    return Write(TransmitterWriteRequestTable(TransmitterWriteRequest::WriteCallendarVanDusen), tag, address, reason,
                 answer, {attribute1.view(), attribute2.view(), attribute3.view(), attribute4.view()});
}

// Position in the list is what ties a text to its attribute number: the first entry is Attribute1
// and the fifth Attribute5. Swapping two entries would still compile and send the values to the
// wrong places.
int CTransmitterHartAccess::WriteWorkingRange(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer,
                                              const _bstr_t& attribute1, const _bstr_t& attribute2,
                                              const _bstr_t& attribute3, const _bstr_t& attribute4,
                                              const _bstr_t& attribute5)
{
    return Write(TransmitterWriteRequestTable(TransmitterWriteRequest::WriteWorkingRange), tag, address, reason, answer,
                 {attribute1.view(), attribute2.view(), attribute3.view(), attribute4.view(), attribute5.view()});
}

// Takes eleven texts, the longest list in this class, so a request with ten is not run at all; a
// partly filled table has to arrive with its unused attributes present.
int CTransmitterHartAccess::WriteTable(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer,
                                       const _bstr_t& attribute1, const _bstr_t& attribute2, const _bstr_t& attribute3,
                                       const _bstr_t& attribute4, const _bstr_t& attribute5, const _bstr_t& attribute6,
                                       const _bstr_t& attribute7, const _bstr_t& attribute8, const _bstr_t& attribute9,
                                       const _bstr_t& attribute10, const _bstr_t& attribute11)
{
    return Write(TransmitterWriteRequestTable(TransmitterWriteRequest::WriteTable), tag, address, reason, answer,
                 {attribute1.view(), attribute2.view(), attribute3.view(), attribute4.view(), attribute5.view(),
                  attribute6.view(), attribute7.view(), attribute8.view(), attribute9.view(), attribute10.view(),
                  attribute11.view()});
}

int CTransmitterHartAccess::WriteDisplay(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer,
                                         const _bstr_t& attribute1, const _bstr_t& attribute2)
{
    return Write(TransmitterWriteRequestTable(TransmitterWriteRequest::WriteDisplay), tag, address, reason, answer,
                 {attribute1.view(), attribute2.view()});
}

int CTransmitterHartAccess::WriteOutputRelay(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer,
                                             const _bstr_t& attribute1, const _bstr_t& attribute2,
                                             const _bstr_t& attribute3, const _bstr_t& attribute4,
                                             const _bstr_t& attribute5, const _bstr_t& attribute6)
{
    return Write(TransmitterWriteRequestTable(TransmitterWriteRequest::WriteOutputRelay), tag, address, reason, answer,
                 {attribute1.view(), attribute2.view(), attribute3.view(), attribute4.view(), attribute5.view(),
                  attribute6.view()});
}

// A literal passed as the attribute, such as u"FF", becomes a temporary _bstr_t that lives until
// the caller's statement ends, so its view stays valid throughout the write.
int CTransmitterHartAccess::SetWriteProtect(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer,
                                            const _bstr_t& attribute1)
{
    return Write(TransmitterWriteRequestTable(TransmitterWriteRequest::SetWriteProtect), tag, address, reason, answer,
                 {attribute1.view()});
}

int CTransmitterHartAccess::WritePvUnit(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer,
                                        const _bstr_t& attribute1)
{
    return Write(TransmitterWriteRequestTable(TransmitterWriteRequest::WritePvUnit), tag, address, reason, answer,
                 {attribute1.view()});
}

int CTransmitterHartAccess::WriteHartConfiguration(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer,
                                                   const _bstr_t& attribute1, const _bstr_t& attribute2,
                                                   const _bstr_t& attribute3, const _bstr_t& attribute4)
{
    return Write(TransmitterWriteRequestTable(TransmitterWriteRequest::WriteHartConfiguration), tag, address, reason,
                 answer, {attribute1.view(), attribute2.view(), attribute3.view(), attribute4.view()});
}

// The empty list gives the engine a span of size 0, so this request's table can name no attribute.
// If it came to need one, the parameter, the list and the table would have to change together.
int CTransmitterHartAccess::ResetChangeCounters(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer)
{
    return Write(TransmitterWriteRequestTable(TransmitterWriteRequest::ResetChangeCounters), tag, address, reason,
                 answer, {});
}

int CTransmitterHartAccess::SetUpperRangeWithReference(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer)
{
    return Write(TransmitterWriteRequestTable(TransmitterWriteRequest::SetUpperRangeWithReference), tag, address,
                 reason, answer, {});
}

// Shares its shape with SetUpperRangeWithReference, so the compiler cannot notice the two being
// exchanged; the request constant alone decides which end of the range is set.
int CTransmitterHartAccess::SetLowerRangeWithReference(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer)
{
    return Write(TransmitterWriteRequestTable(TransmitterWriteRequest::SetLowerRangeWithReference), tag, address,
                 reason, answer, {});
}

int CTransmitterHartAccess::TrimSensorHighPoint(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer,
                                                const _bstr_t& attribute1, const _bstr_t& attribute2)
{
    return Write(TransmitterWriteRequestTable(TransmitterWriteRequest::TrimSensorHighPoint), tag, address, reason,
                 answer, {attribute1.view(), attribute2.view()});
}

// Mirrors TrimSensorHighPoint with the same two attributes in the same order, and differs only in
// the table it selects.
int CTransmitterHartAccess::TrimSensorLowPoint(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer,
                                               const _bstr_t& attribute1, const _bstr_t& attribute2)
{
    return Write(TransmitterWriteRequestTable(TransmitterWriteRequest::TrimSensorLowPoint), tag, address, reason,
                 answer, {attribute1.view(), attribute2.view()});
}

// Also serves TrimTemperatureAlt, whose dispatch row points here, so both request numbers run the
// TrimTemperature table. A request with a single text is not run, even though the first one does
// not reach the device.
int CTransmitterHartAccess::TrimTemperature(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer,
                                            const _bstr_t& attribute1, const _bstr_t& attribute2)
{
    // attribute1 is passed on to keep attribute2 in second place; leaving it out would turn the
    // value into Attribute1.
    return Write(TransmitterWriteRequestTable(TransmitterWriteRequest::TrimTemperature), tag, address, reason, answer,
                 {attribute1.view(), attribute2.view()});
}

// Takes no value, so any request with this number passes the dispatcher's count check and starts
// the restore.
int CTransmitterHartAccess::RestoreFactoryTrim(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer)
{
    return Write(TransmitterWriteRequestTable(TransmitterWriteRequest::RestoreFactoryTrim), tag, address, reason,
                 answer, {});
}
