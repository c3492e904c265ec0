#pragma once
// Recolours node trees and interface widgets for the scripts by swapping their shader programs:
// grey (a locked button), a flat colour, a hue-saturation-lightness shift, or a custom program.

#include "engine/base/Geometry.h"
#include "engine/renderer/GLProgram.h"
#include "engine/scene/Node.h"
#include "engine/ui/Widget.h"

#include <string>

class CColorUtil {
public:
    // Labels (text and character-map ones) stay as they are; a button greys its three state pictures only; any other node is
    // greyed with all its children.
    static void addGrayToNode(engine::Node* node);
    // Back to the sprite program, over the same nodes as addGrayToNode.
    static void removeGrayFromNode(engine::Node* node);
    static void addGrayToUI(engine::Widget* widget);
    static void removeGrayFromUI(engine::Widget* widget);
    // Every node of the tree gets a program of its own drawing the colour with the picture's alpha.
    static void addColorToNode(engine::Node* node, const engine::Color3B& colour);
    static void removeColorFromNode(engine::Node* node);
    // On the widget's drawing node.
    static void addColorToUI(engine::Widget* widget, const engine::Color3B& colour);
    static void removeColorFromUI(engine::Widget* widget);
    // One program from "assets/shaders/rgb2hsl.fsh" with h, s and l written in, on the node and
    // its direct children.
    static void addHSLToNode(engine::Node* node, float h, float s, float l);
    // The position-texture-colour program on the whole tree.
    static void removeHSLToNode(engine::Node* node);
    // The program on the node alone.
    static void addShaderToNode(engine::Node* node, engine::GLProgram* program);

    // The flat-colour fragment shader: "gl_FragColor = vec4(r, g, b, alpha);" with the channels
    // as the integers 0 to 255.
    static std::string colorFragmentSource(const engine::Color3B& colour);
    // The hue-saturation-lightness template with its three floating-point placeholders filled in
    // order; empty (logged) when the template has another number of placeholders or any other
    // conversion.
    static std::string fillHSLTemplate(const std::string& format, float h, float s, float l);
};
