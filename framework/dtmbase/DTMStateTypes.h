// The state and call-condition numbers of a DTM instance.
//
// DTMState numbers the twelve states of an instance's life, from Up (just
// constructed) to Zombie (released by the frame). IncomingCondition numbers
// the calls that a frame, a child DTM or the parent channel makes on the DTM,
// OutgoingCondition the calls that the DTM makes into the frame. Their texts
// and the tables that admit them per state are in DTMStateMachine.h; a value
// outside a family is allowed nowhere and has an "unknown" text.
//
//   if (!machine.IsConditionAllowed(IncomingCondition::IDtm_Config)) ...
//   machine.SetState(DTMState::Configured, false, noError);
#pragma once

#include <cstdint>

/// The life-cycle state; the value is the column of every state table.
enum class DTMState : int32_t
{
    Up = 0,
    NewCreated = 1,
    NewEnabled = 2,
    ExistingCreated = 3,
    Running = 4,
    Configured = 5,
    GoingOffline = 6,
    Online = 7,
    GoingOnline = 8,
    Destroyed = 9,
    CommunicationSet = 10,
    Zombie = 11,
};

/// Number of states, incoming and outgoing conditions: every valid value is
/// at least 0 and below its count.
inline constexpr int32_t kDTMStateCount = 12;
inline constexpr int32_t kIncomingConditionCount = 58;
inline constexpr int32_t kOutgoingConditionCount = 30;

/// One code per incoming FDT method or interface, named after the call with
/// "::" written "_".
enum class IncomingCondition : int32_t
{
    IPersistXXX_InitNew = 0,
    IPersistXXX_Load = 1,
    IPersistXXX_Save = 2,
    IDtm_Environment = 3,
    IDtm_InitNew = 4,
    IDtm_Config = 5,
    IDtm_SetCommunication = 6,
    IDtm_ReleaseCommunication = 7,
    IDtm_PrepareToDelete = 8,
    IDtm_PrepareToRelease = 9,
    IDtm_SetLanguage = 10,
    IDtm_InvokeFunctionRequest = 11,
    IDtm_PrepareToReleaseCommunication = 12,
    IDtm_PrivateDialogEnabled = 13,
    IDtm_GetFunctions = 14,
    IDtmActiveXInformation = 15,
    IDtmApplication = 16,
    IDtmChannel = 17,
    IDtmDocumentation = 18,
    IDtmDiagnosis = 19,
    IDtmInformation = 20,
    IDtmImportExport = 21,
    IDtmOnlineDiagnosis = 22,
    IDtmOnlineParameter = 23,
    IDtmParameter = 24,
    IFdtCommunicationEvents = 25,
    IFdtEvents = 26,
    IFdtChannel = 27,
    IFdtChannelActiveXInformation = 28,
    IFdtChannelSubTopology_OnAddChild = 29,
    IFdtChannelSubTopology_OnRemoveChild = 30,
    IFdtChannelSubTopology_ScanRequest = 31,
    IFdtChannelSubTopology_ValidateAddChild = 32,
    IFdtChannelSubTopology_ValidateRemoveChild = 33,
    IFdtCommunication_Abort = 34,
    IFdtCommunication_ConnectRequest = 35,
    IFdtCommunication_DisconnectRequest = 36,
    IFdtCommunication_TransactionRequest = 37,
    IFdtCommunication_GetSupportedProtocols = 38,
    IFdtCommunication_SequenceBegin = 39,
    IFdtCommunication_SequenceStart = 40,
    IFdtCommunication_SequenceEnd = 41,
    IFdtFunctionBlockData = 42,
    IDtm2_Environment2 = 43,
    IDtm2_SetSystemGuiLabel = 44,
    IDtmInformation2 = 45,
    IDtmHardwareIdentification = 46,
    IFdtCommunicationEvents2 = 47,
    IFdtChannelSubTopology2_SetChildrenAddresses = 48,
    IFdtChannelScan_ScanRequest = 49,
    IFdtChannelScan_CancelAction = 50,
    IDtmSingleInstanceDataAccess_GetItemList = 51,
    IDtmSingleInstanceDataAccess_Read = 52,
    IDtmSingleInstanceDataAccess_Write = 53,
    IDtmSingleDeviceDataAccess_CancelRequest = 54,
    IDtmSingleDeviceDataAccess_ItemListRequest = 55,
    IDtmSingleDeviceDataAccess_ReadRequest = 56,
    IDtmSingleDeviceDataAccess_WriteRequest = 57,
};

/// One code per call the DTM makes into the frame, named after the call with
/// "::" written "_".
enum class OutgoingCondition : int32_t
{
    IFdtContainer_GetXMLSchemaPath = 0,
    IFdtContainer_LockDataSet = 1,
    IFdtContainer_SaveRequest = 2,
    IFdtContainer_UnlockDataSet = 3,
    IDtmEvents_OnApplicationClosed = 4,
    IDtmEvents_OnDownloadFinished = 5,
    IDtmEvents_OnErrorMessage = 6,
    IDtmEvents_OnFunctionChanged = 7,
    IDtmEvents_OnChannelFunctionChanged = 8,
    IDtmEvents_OnInvokedFunctionFinished = 9,
    IDtmEvents_OnNavigation = 10,
    IDtmEvents_OnOnlineStateChanged = 11,
    IDtmEvents_OnParameterChanged = 12,
    IDtmEvents_OnPreparedToRelease = 13,
    IDtmEvents_OnPreparedToReleaseCommunication = 14,
    IDtmEvents_OnPrint = 15,
    IDtmEvents_OnProgress = 16,
    IDtmEvents_OnScanResponse = 17,
    IDtmEvents_OnUploadFinished = 18,
    IDtmAuditTrailEvents = 19,
    IFdtActiveX = 20,
    IFdtActiveX2 = 21,
    IFdtBulkData = 22,
    IFdtDialog = 23,
    IFdtTopology = 24,
    IDtmSingleDeviceDataAccessEvents_OnItemListResponse = 25,
    IDtmSingleDeviceDataAccessEvents_OnDeviceItemListChanged = 26,
    IDtmSingleDeviceDataAccessEvents_OnReadResponse = 27,
    IDtmSingleDeviceDataAccessEvents_OnWriteResponse = 28,
    IDtmSingleInstanceDataAccessEvents = 29,
};
