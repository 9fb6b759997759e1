// IOptimizable: keeps a connection's far end alive across a run of requests.
//
// Between Optimize and EndOptimize the implementer holds a reference on the
// object it talks to, so that a burst of requests does not set up and tear
// down the connection to it each time; the requests themselves still fetch it
// afresh. The communication provider implements it for its parent channel.
//
//   provider.Optimize();
//   ... requests ...
//   provider.EndOptimize();
#pragma once

/// Abstract, without destructor: no one deletes an implementer through it.
class IOptimizable
{
public:
    /// Takes and keeps a reference on the far end, with the calling thread's id.
    virtual void Optimize() = 0;
    /// Drops what Optimize kept; nothing when nothing is kept.
    virtual void EndOptimize() = 0;

protected:
    ~IOptimizable() = default;
};
