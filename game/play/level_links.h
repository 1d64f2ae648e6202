// What the level controller and the finish line ask of pieces that live in other modules (set
// pieces, characters): small interfaces those pieces implement, so the compiler checks every link
// and a renamed class or field breaks the build, not the game. A level without such a piece needs
// nothing: the controller finds none and goes on.
#pragma once

namespace game {

// An escort told that the level resumed at a checkpoint: it joins the car once (HeliMoveWithCar).
class CheckpointEscort {
public:
    virtual ~CheckpointEscort() = default;
    virtual void start_at_checkpoint() = 0;
};

// A spin the level controller stops once the second figure has been picked up (Rotation).
class StoppableSpin {
public:
    virtual ~StoppableSpin() = default;
    virtual void stop_spin() = 0;
};

// A spectator the finish line switches on to cheer, or off (audiencewin).
class FinishCheer {
public:
    virtual ~FinishCheer() = default;
    virtual void set_cheering(bool on) = 0;
};

}  // namespace game
