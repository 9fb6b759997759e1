// The three builds of the transmitter user interface. They share one control;
// the model chooses the few lists and pages that differ.
#pragma once

enum class TransmitterModel
{
    TMX330,
    TMX370,
    TMX310
};
