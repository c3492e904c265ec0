/*
 * Recolours nodes by swapping the program or the program state they draw with. Grey and the
 * removals take shared states from the program cache by name, while the flat colour and the HSL
 * shift write numbers into fragment source and build programs from it. The walks differ too: the
 * grey path recurses by itself to skip labels and stop at buttons, the flat colour and the HSL
 * removal visit the whole tree, and the HSL shift reaches the node and its direct children. A
 * missing state or a failed build leaves a node with what it had.
 */
#include "FrameWork/FW_Util/CColorUtil.h"

#include "FrameWork/FW_Util/NodeTree.h"
#include "engine/base/Log.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Shaders.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Label.h"
#include "engine/scene/LabelAtlas.h"
#include "engine/ui/Button.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <string_view>

using namespace engine;

namespace {

constexpr const char* kHSLShaderFile = "assets/shaders/rgb2hsl.fsh";

// The picture's alpha, the channels as written in: a channel of 1 or more is full on.
constexpr const char* kColorFragmentFormat = R"(
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture0;
void main()
{
    float alpha = texture2D(u_texture0, v_texCoord).a * v_color.a;
    gl_FragColor = vec4(%d, %d, %d, alpha);
}
)";

bool isLabel(const Node* node)
{
    return dynamic_cast<const Label*>(node) != nullptr || dynamic_cast<const LabelAtlas*>(node) != nullptr;
}

void useSharedProgram(Node* node, const char* name)
{
    // A name for which the cache returns no state leaves the node's current one in place.
    if (GLProgramState* state = GLProgramCache::getInstance()->getSharedState(name))
        node->setGLProgramState(state);
}

// Labels keep their own look; a button's state pictures take the program and its children do not.
void setProgramSkippingLabels(Node* node, const char* name)
{
    // A label ends the walk on its branch, so nodes attached below it are not visited either.
    if (!node || isLabel(node))
        return;
    // Tested before the general path, which would otherwise set the program on the button node and
    // descend into its children.
    if (auto* button = dynamic_cast<Button*>(node)) {
        for (Sprite* picture : {button->getRendererNormal(), button->getRendererClicked(), button->getRendererDisabled()})
            if (picture)
                useSharedProgram(picture, name);
        return;
    }
    useSharedProgram(node, name);
    for (Node* child : node->getChildren())
        setProgramSkippingLabels(child, name);
}

void setProgramOnTree(Node* node, const char* name)
{
    if (node)
        forEachNodeInTree(node, [name](Node* n) { useSharedProgram(n, name); });
}

// Null when the source does not build (logged); the caller then leaves the node as it was.
GLProgram* buildWithStandardVertex(const char* vertexSource, const std::string& fragmentSource)
{
    return GLProgram::createWithByteArrays(vertexSource, fragmentSource.c_str());
}

// A printf conversion that writes one float: %[flags][width][.precision](f|F|e|E|g|G).
size_t floatConversionLength(const std::string& format, size_t at)
{
    // The position passed in is that of the percent sign, and the length returned includes it:
    // "%.2f" gives 4. "%d", "%lf" and "%*f" give 0, the last because a star would make printf read
    // an extra argument.
    size_t i = at + 1;
    while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos)
        ++i;
    // The cast is needed because std::isdigit is undefined for negative values other than EOF,
    // which a signed char holds for bytes above 127.
    while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
        ++i;
    if (i < format.size() && format[i] == '.') {
        ++i;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
            ++i;
    }
    if (i < format.size() && std::string_view("fFeEgG").find(format[i]) != std::string_view::npos)
        return i + 1 - at;
    return 0;
}

} // namespace

void CColorUtil::addGrayToNode(Node* node) { setProgramSkippingLabels(node, GLProgram::SHADER_POSITION_TEXTURE_GREY); }

void CColorUtil::removeGrayFromNode(Node* node)
{
    setProgramSkippingLabels(node, GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MV);
}

void CColorUtil::addGrayToUI(Widget* widget) { addGrayToNode(widget); }

void CColorUtil::removeGrayFromUI(Widget* widget) { removeGrayFromNode(widget); }

void CColorUtil::removeColorFromNode(Node* node) { removeGrayFromNode(node); }

std::string CColorUtil::colorFragmentSource(const Color3B& colour)
{
    // The template with three-digit channels stays well under 512 bytes. A template grown past
    // that would be cut by snprintf, and the cut source would not build.
    char source[512];
    std::snprintf(source, sizeof source, kColorFragmentFormat, int(colour.r), int(colour.g), int(colour.b));
    return source;
}

void CColorUtil::addColorToNode(Node* node, const Color3B& colour)
{
    if (!node)
        return;
    // The source is written once, but the build runs inside the walk: a tree of 20 nodes means 20
    // builds, which makes this costly on large trees.
    const std::string fragment = colorFragmentSource(colour);
    forEachNodeInTree(node, [&fragment](Node* n) {
        if (GLProgram* program = buildWithStandardVertex(shaders::positionTextureColorVert, fragment))
            n->setGLProgram(program);
    });
}

void CColorUtil::addColorToUI(Widget* widget, const Color3B& colour)
{
    if (widget)
        addColorToNode(widget->getVirtualRenderer(), colour);
}

void CColorUtil::removeColorFromUI(Widget* widget)
{
    if (widget)
        removeColorFromNode(widget->getVirtualRenderer());
}

std::string CColorUtil::fillHSLTemplate(const std::string& format, float h, float s, float l)
{
    // The template is an asset: only float conversions are filled, so a stray conversion in the
    // file cannot make the formatting read arguments that are not there.
    const float values[] = {h, s, l};
    // With h 0.5, s 0.25 and l 1, the text "vec3(%.1f, %.2f, %f)" becomes "vec3(0.5, 0.25,
    // 1.000000)".
    std::string out;
    size_t filled = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        // A doubled percent sign stands for a literal one, as in printf, and does not count as a
        // placeholder. Stepping over the second sign keeps it from being read as the start of a
        // conversion.
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        const size_t length = floatConversionLength(format, i);
        // The count is tested before values[filled++] is read, so a fourth float conversion is
        // refused instead of reading past the array.
        if (length == 0 || filled == 3) {
            log("<CColorUtil> the shader template %s has a placeholder other than three floats", kHSLShaderFile);
            return {};
        }
        // The largest float under a plain "%f" takes 46 characters, 47 with a sign. A conversion
        // with a very large width or precision is cut at 63.
        char number[64];
        std::snprintf(number, sizeof number, format.substr(i, length).c_str(), double(values[filled++]));
        out += number;
        // One less than the length, because the loop adds the last step: for "%.2f" at index 10, i
        // becomes 13 and the scan goes on at 14.
        i += length - 1;
    }
    // More than three has already returned above, so this catches a template with too few, an
    // empty file included.
    if (filled != 3) {
        log("<CColorUtil> the shader template %s has %zu placeholders, not three", kHSLShaderFile, filled);
        return {};
    }
    return out;
}

void CColorUtil::addHSLToNode(Node* node, float h, float s, float l)
{
    if (!node)
        return;
    const FileUtils& files = FileUtils::getInstance();
    const std::string path = files.fullPathForFilename(kHSLShaderFile);
    const std::optional<Data> text = path.empty() ? std::nullopt : files.readFile(path);
    if (!text) {
        log("<CColorUtil> cannot read the shader file %s", kHSLShaderFile);
        return;
    }
    const std::string fragment = fillHSLTemplate(std::string(text->begin(), text->end()), h, s, l);
    // The refusal is already logged by fillHSLTemplate; returning here leaves the nodes unchanged.
    if (fragment.empty())
        return;
    // Built once and shared by the node and its children. The three numbers are part of the source
    // text, not uniforms, so every change of h, s or l needs another read of the file and another
    // build.
    GLProgram* program = buildWithStandardVertex(shaders::positionTextureColorNoModelViewVert, fragment);
    if (!program)
        return;
    node->setGLProgram(program);
    for (Node* child : node->getChildren())
        child->setGLProgram(program);
}

void CColorUtil::removeHSLToNode(Node* node) { setProgramOnTree(node, GLProgram::SHADER_POSITION_TEXTURE_COLOR); }

void CColorUtil::addShaderToNode(Node* node, GLProgram* program)
{
    if (node && program)
        node->setGLProgram(program);
}
