/*
 * Builds the layers lazily: the first GetLayer for an id creates the layer and later calls return
 * the same pointer. AddToLayer goes through GetLayer and so may create one, while RemoveFromLayer
 * looks only at layers that already exist. Init has to come before the first GetLayer, because a
 * layer is attached to the scene only at the moment it is created.
 */
#include "FrameWork/FW_FrameWork/CLayerManager.h"

#include "FrameWork/FW_FrameWork/CTouchLayer.h"
#include "engine/base/Log.h"
#include "engine/scene/Scene.h"

CLayerManager* CLayerManager::instance()
{
    static CLayerManager manager;
    return &manager;
}

void CLayerManager::Init(engine::Scene* scene)
{
    _scene = scene;
    for (int i = 0; i < LAYER_COUNT; ++i) {
        _layers[i] = nullptr;
        _zOrders[i] = i;
    }
}

CTouchLayer* CLayerManager::GetLayer(int id)
{
    if (!validId(id)) {
        engine::log("[debug]CLayerManager GetLayer -- no layer %d", id);
        return nullptr;
    }
    if (!_layers[id]) {
        CTouchLayer* layer = CTouchLayer::create();
        if (!layer)
            return nullptr;
        // create() returns an autoreleased layer, so this reference keeps the pointer in _layers
        // valid until Destroy gives it back.
        layer->retain();
        _layers[id] = layer;
        if (id == 0)
            layer->BindAppBase();
        if (_scene)
            _scene->addChild(layer, _zOrders[id]);
    }
    return _layers[id];
}

void CLayerManager::AddToLayer(int id, engine::Node* node, int z)
{
    CTouchLayer* layer = GetLayer(id);
    if (layer && node)
        layer->addChild(node, z);
}

void CLayerManager::RemoveFromLayer(int id, engine::Node* node)
{
    CTouchLayer* layer = validId(id) ? _layers[id] : nullptr;
    if (!layer) {
        engine::log("[debug]CLayerManager RemoveToLayer -- layer is NULL");
        return;
    }
    if (node)
        layer->removeChild(node, true);
}

void CLayerManager::Destroy()
{
    for (auto& layer : _layers) {
        if (!layer)
            continue;
        layer->removeAllChildren();
        layer->release();
        layer = nullptr;
    }
}
