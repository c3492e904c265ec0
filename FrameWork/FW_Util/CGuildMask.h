#pragma once
// The tutorial guide mask: dims the whole screen except one area (a hole dimmed at a quarter
// instead of a half) and lets touches through only inside that area, reporting every touch to
// named script handlers in world coordinates.

#include "engine/events/EventListener.h"
#include "engine/events/Touch.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Node.h"
#include "engine/scene/RenderTexture.h"

#include <map>
#include <string>
#include <vector>

class CGuildMask : public engine::Node {
public:
    // Black at half alpha.
    static const engine::Color4F kDimColor;

    CGuildMask() = default;
    ~CGuildMask() override;

    bool init() override;
    // A hole of w x h with its lower-left corner at position; touches pass there once touch
    // handling is switched on again.
    void setRectMask(float w, float h, const engine::Vec2& position);
    // A hole of w x h over the node (at position, scaled as the node is drawn).
    void setCCNodeMask(const engine::Vec2& position, engine::Node* node, float w, float h);
    // The whole mask in the colour; no hole, touch handling off.
    void clear(const engine::Color4F& colour);
    void setTouchenabled(bool enabled);
    // Handlers by name, called in the byte order of their names with world x and y.
    void RegistScripttouchBegan(const std::string& name, int handler);
    void UnregistScripttouchBegan(const std::string& name);
    void RegistScripttouchEnd(const std::string& name, int handler);
    void UnregistScripttouchEnd(const std::string& name);

    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event);
    void ccTouchMoved(engine::Touch* touch, engine::Event* event);
    void ccTouchEnded(engine::Touch* touch, engine::Event* event);
    // Drops the handlers and the hole shape and takes the mask off its parent.
    void destory();

    const std::vector<engine::Rect>& getHoleRects() const { return holeRects; }
    engine::RenderTexture* getRenderTexture() const { return renderTexture; }
    engine::LayerColor* getHoleLayer() const { return holeLayer; }
    bool isTouchHandlingOn() const { return listener != nullptr; }

private:
    // Draws holeLayer, with the blending that keeps the square of the stored alpha, into the
    // render texture, and records where touches pass.
    void cutHole();
    void callHandlers(const std::map<std::string, int>& handlers, const char* logLine, engine::Touch* touch) const;

    engine::LayerColor* holeLayer = nullptr;
    engine::RenderTexture* renderTexture = nullptr;
    float holeWidth = 0;
    float holeHeight = 0;
    std::vector<engine::Rect> holeRects;
    std::map<std::string, int> touchBeganHandlers;
    std::map<std::string, int> touchEndedHandlers;
    engine::EventListenerTouchOneByOne* listener = nullptr;
};
