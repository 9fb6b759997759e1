// CConverterHartAccess: each operation runs its group's or request's table.
#include "devices/converter/ConverterHartAccess.h"

// Runs the converter's reads and writes from constant tables, looked up by an enumerator. The read
// methods go through Read to CReadEngine::Run, and the write methods through Write to the shared
// write pattern, with this object as the reader or writer in both. The result travels in reason
// and answer, not in the return value: Read gives 0 even when the engine stopped early, so callers
// preset both and look for a change.
int CConverterHartAccess::Read(ConverterReadGroup group, LONG& reason, _bstr_t& answer)
{
    CReadEngine::Run(*this, ConverterReadGroupTable(group), reason, answer);
    return 0;
}

// The tag and address are unnamed because a read never connects: on an object that is not
// connected it returns at once with reason and answer untouched. The writes do use them, to
// connect when needed.
int CConverterHartAccess::ReadInformation(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(ConverterReadGroup::ReadInformation, reason, answer);
}

int CConverterHartAccess::ReadHartInformation(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(ConverterReadGroup::ReadHartInformation, reason, answer);
}

int CConverterHartAccess::ReadHartConfiguration(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(ConverterReadGroup::ReadHartConfiguration, reason, answer);
}

int CConverterHartAccess::ReadSubDevice(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(ConverterReadGroup::ReadSubDevice, reason, answer);
}

int CConverterHartAccess::ReadChangeCounters(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(ConverterReadGroup::ReadChangeCounters, reason, answer);
}

int CConverterHartAccess::ReadCurrent(_bstr_t, BYTE, LONG& reason, _bstr_t& answer)
{
    return Read(ConverterReadGroup::ReadCurrent, reason, answer);
}

int CConverterHartAccess::WriteHartConfiguration(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer,
                                                 const _bstr_t& attribute1, const _bstr_t& attribute2,
                                                 const _bstr_t& attribute3, const _bstr_t& attribute4,
                                                 const _bstr_t& attribute5)
{
    // The texts are matched by position, attribute1 being Attribute(1) in the table. Reordering
    // this list would send values in the wrong fields without any error as long as they remain
    // valid hexadecimal.
    return Write(ConverterWriteRequestTable(ConverterWriteRequest::WriteHartConfiguration), tag, address, reason,
                 answer,
                 {attribute1.view(), attribute2.view(), attribute3.view(), attribute4.view(), attribute5.view()});
}

int CConverterHartAccess::WriteSubDevice(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer,
                                         const _bstr_t& attribute1, const _bstr_t& attribute2,
                                         const _bstr_t& attribute3, const _bstr_t& attribute4,
                                         const _bstr_t& attribute5)
{
    return Write(ConverterWriteRequestTable(ConverterWriteRequest::WriteSubDevice), tag, address, reason, answer,
                 {attribute1.view(), attribute2.view(), attribute3.view(), attribute4.view(), attribute5.view()});
}

int CConverterHartAccess::EnableMaster(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer)
{
    // With no attributes passed, the table may hold only fixed parts; a part naming an attribute
    // would make Assemble refuse the request before anything is sent.
    return Write(ConverterWriteRequestTable(ConverterWriteRequest::EnableMaster), tag, address, reason, answer, {});
}

int CConverterHartAccess::ResetChangeCounters(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer)
{
    return Write(ConverterWriteRequestTable(ConverterWriteRequest::ResetChangeCounters), tag, address, reason, answer,
                 {});
}
