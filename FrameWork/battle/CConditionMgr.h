#pragma once
// The player's action gate: timed holds during which moving or acting is refused, a switch that
// allows moving and one that marks the player dead, counted down once per frame.

class CConditionMgr {
public:
    static CConditionMgr* instance();

    // Counts the hold times down by dt seconds, none below 0. Called once per frame.
    void Update(float dt);

    void mbMoveable(bool moveable) { _moveable = moveable; }
    void mbDeath(bool dead) { _dead = dead; }
    // Both replace the time left (milliseconds), they do not add to it.
    void mfHoldMoveTime(float ms) { _holdMoveTime = ms; }
    void mfHoldAttackTime(float ms) { _holdAttackTime = ms; }

    bool IsMoveable() const { return _holdMoveTime <= 0 && _moveable && !_dead; }
    bool IsActable() const { return _holdAttackTime <= 0 && !_dead; }
    bool IsInHoldMove() const { return _holdMoveTime > 0; }
    bool IsInHoldAttack() const { return _holdAttackTime > 0; }
    bool IsInSuper() const { return _superTime > 0; }

private:
    bool _moveable = true;
    bool _dead = false;
    float _holdMoveTime = 0;
    float _holdAttackTime = 0;
    float _superTime = 0; // nothing sets it yet; kept so the super state has its place in the countdown
};
