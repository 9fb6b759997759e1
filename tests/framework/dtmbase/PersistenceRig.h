// PersistenceRig: one DTM's persistence as a device part sets it up, for the
// persistence manager's tests and its fuzz target.
//
// The manager is initialised with the framework's recording doubles and the
// DTM's own device type (empty until accepted); when the device type is
// accepted it registers the tag, then the bus address, once, as the device
// parts do. Members are public: the tests set and inspect them directly.
//
//   PersistenceRig dtm;
//   dtm.manager.Load(stream);
//   dtm.tag.GetString();
#pragma once

#include "tests/framework/dtmbase/FakeContainerServices.h"
#include "tests/framework/dtmbase/FakeDTMBaseCallback.h"
#include "tests/framework/dtmbase/FakeDTMNotification.h"
#include "tests/framework/dtmbase/FakeDTMStatus.h"

#include "framework/documents/DeviceType.h"
#include "framework/dtmbase/PersistenceManager.h"
#include "framework/dtmbase/StringObject.h"

/// One thread uses a rig, as the frame's thread uses a DTM's persistence.
struct PersistenceRig
{
    PersistenceRig()
    {
        owner.SetOnCall([this](const CCall& call) {
            if (call.Name() != "IDTMBaseCallback::OnDeviceTypeAccepted")
                return;
            manager.AddPersistentObject(&tag);
            manager.AddPersistentObject(&address);
        });
        manager.Init(&status, &notification, &container, &owner, &deviceType);
    }
    PersistenceRig(const PersistenceRig&) = delete;
    PersistenceRig& operator=(const PersistenceRig&) = delete;

    FakeDTMStatus status;
    FakeDTMNotification notification;
    FakeContainerServices container;
    FakeDTMBaseCallback owner;
    CDeviceType deviceType; // the DTM's own, empty until accepted
    CStringObject tag;
    CStringObject address;
    CPersistenceManager manager; // destroyed first
};
