/*
 * Checks shader programs from building to drawn pixels: attribute locations, uniforms per node,
 * rebuilding after a context loss, and the reporting of bad source and GL errors. Most tests put
 * nodes in the scene, draw a frame with stepFrame and compare single pixels in design coordinates.
 * UVFixMesh supplies geometry a sprite does not have, queueing a custom command that issues its
 * own GL calls. Programs and their uniforms must be set on a node before the frame is stepped.
 */
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLError.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Shaders.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"
#include "support/GLTest.h"

#include <gtest/gtest.h>

#include <string>

using engine::Color4B;
using engine::GLProgram;
using engine::GLProgramCache;
using engine::GLProgramState;
using engine::Sprite;
using engine::Texture2D;
using testsupport::makeSolidTexture;
using testsupport::rgbNear;

namespace {

using namespace testsupport::colors;

// Multiplies the tint, the sprite's texture and a second texture, so a wrong uniform value or a
// wrong texture unit shows in the pixel colour.
const char* const kTintFragment = R"(
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture0;
uniform sampler2D u_mask;
uniform vec4 u_tint;
void main()
{
    gl_FragColor = u_tint * texture2D(u_texture0, v_texCoord) * texture2D(u_mask, v_texCoord);
}
)";

// A mesh in world coordinates drawn by its own custom command through the UV-fixing program:
// 100 x 100 units from (50, 25) with texture coordinates running from -0.5 to 1.5.
struct UVFixMesh : engine::Node {
    // Starts as zeros so the destructor is harmless if initMesh never ran: glDeleteBuffers ignores
    // the name 0.
    GLuint buffers[2] = {};
    engine::CustomCommand command;
    Texture2D* texture = nullptr;

    // Uploads the quad once and returns false if there is no program state. The texture is kept as
    // a plain pointer without a reference, so it has to stay alive until the frame is drawn.
    bool initMesh(Texture2D* t)
    {
        texture = t;
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_POSITION_TEXTURE_UV_FIX));
        // x, y, u, v, then colour bytes.
        const float vertices[] = {50, 25, -0.5f, 1.5f, 150, 25, 1.5f, 1.5f, 50, 125, -0.5f, -0.5f, 150, 125, 1.5f, -0.5f};
        // Two triangles that share the edge between vertices 1 and 2, the lower right and upper
        // left corners.
        const GLushort indices[] = {0, 1, 2, 2, 1, 3};
        glGenBuffers(2, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return getGLProgramState() != nullptr;
    }
    ~UVFixMesh() override { glDeleteBuffers(2, buffers); }

    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t) override
    {
        // The function runs after draw has returned, so the transform is captured by value, and
        // the command is a member because the renderer is given its address.
        command.func = [this, transform] { onDraw(transform); };
        renderer->addCommand(&command);
    }
    void onDraw(const engine::Mat4& transform)
    {
        // Blending for premultiplied colour: a fragment of 0, 0, 0, 0 leaves the background as it
        // is, which is what the test looks for outside the texture.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        getGLProgramState()->apply(transform);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture->getName());
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glEnableVertexAttribArray(engine::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(engine::VERTEX_ATTRIB_TEX_COORD);
        // The mesh has no colour data. With the array switched off the attribute takes the
        // constant white below; left on, it would read from whatever array was set up earlier.
        glDisableVertexAttribArray(engine::VERTEX_ATTRIB_COLOR);
        glVertexAttrib4f(engine::VERTEX_ATTRIB_COLOR, 1, 1, 1, 1);
        // Each vertex is four floats, 16 bytes: the position at byte 0 and the texture coordinates
        // at byte 8. While a buffer is bound these pointers are offsets into it.
        glVertexAttribPointer(engine::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
        glVertexAttribPointer(engine::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 16,
                              reinterpret_cast<const void*>(8));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        // The bindings are cleared so that GL calls made later do not touch the mesh's buffers or
        // texture by accident.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
};

class GLProgramTest : public testsupport::GLTest {};

} // namespace

TEST_F(GLProgramTest, EveryBuiltInProgramBuildsWithTheStandardAttributeLocations)
{
    engine::LogCapture capture;
    for (const char* name : {GLProgram::SHADER_POSITION_TEXTURE_COLOR, GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MV,
                             GLProgram::SHADER_POSITION_COLOR, GLProgram::SHADER_POSITION_TEXTURE_GREY,
                             GLProgram::SHADER_DISTANCE_FIELD_GLOW, GLProgram::SHADER_POSITION_TEXTURE_UV_FIX}) {
        SCOPED_TRACE(name);
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(name);
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->getAttribLocation(GLProgram::ATTRIBUTE_NAME_POSITION), 0);
        EXPECT_EQ(program->getAttribLocation(GLProgram::ATTRIBUTE_NAME_COLOR), 1);
        // This program draws without a texture, so it is not asked for a texture coordinate.
        if (std::string(name) != GLProgram::SHADER_POSITION_COLOR) {
            EXPECT_EQ(program->getAttribLocation(GLProgram::ATTRIBUTE_NAME_TEX_COORD), 2);
        }
        EXPECT_EQ(GLProgramCache::getInstance()->getGLProgram(name), program) << "cached";
    }
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
    EXPECT_EQ(GLProgramCache::getInstance()->getGLProgram("NoSuchProgram"), nullptr);
}

TEST_F(GLProgramTest, UVFixProgramDrawsTransparentOutsideTheTextureAndIgnoresTheModelView)
{
    scene()->addChild(engine::LayerColor::create(kWhite));
    auto* mesh = new UVFixMesh();
    ASSERT_TRUE(mesh->initMesh(makeSolidTexture(8, 8, kRed)));
    mesh->setPosition(40, 30);  // must not move the mesh: its positions are world coordinates
    mesh->setScale(0.5f);
    scene()->addChild(mesh);
    // The scene holds the mesh from here on, so the reference that came from new is given up.
    mesh->release();
    stepFrame();
    // Texture coordinates 0..1 span x 75..125 and y 50..100.
    EXPECT_TRUE(rgbNear(pixelAtDesign(100, 75), kRed));
    // u grows by 2 over 100 units, so u = 0 lies at 50 + 25 = 75 and u = 1 at 125. This point and
    // the next sit one unit inside opposite corners. Had the node's transform been applied, the
    // mesh would end at x = 40 + 0.5 * 150 = 115 and miss the next one.
    EXPECT_TRUE(rgbNear(pixelAtDesign(76, 51), kRed));
    EXPECT_TRUE(rgbNear(pixelAtDesign(124, 99), kRed));
    // These three points are on the mesh but beyond the 0..1 range, so the white layer must show
    // through instead of repeated or clamped red.
    EXPECT_TRUE(rgbNear(pixelAtDesign(60, 75), kWhite));
    EXPECT_TRUE(rgbNear(pixelAtDesign(100, 110), kWhite));
    EXPECT_TRUE(rgbNear(pixelAtDesign(140, 115), kWhite));
    EXPECT_TRUE(rgbNear(pixelAtDesign(45, 20), kWhite)) << "outside the mesh";
}

TEST_F(GLProgramTest, ProgramStateUniformsAreAppliedPerNode)
{
    const engine::RefPtr<GLProgram> program =
        GLProgram::createWithByteArrays(engine::shaders::positionTextureColorNoModelViewVert, kTintFragment);
    ASSERT_TRUE(program);
    Texture2D* white = makeSolidTexture(8, 8, kWhite);
    Texture2D* halfMask = makeSolidTexture(8, 8, {128, 128, 128, 255});
    const auto tinted = [&](float x, engine::Vec4 tint, Texture2D* mask) {
        Sprite* sprite = Sprite::createWithTexture(white);
        // The program is set first because the uniforms belong to the state that goes with it. One
        // program serves all three sprites, so their values must stay apart per node.
        sprite->setGLProgram(program.get());
        sprite->getGLProgramState()->setUniformVec4("u_tint", tint);
        sprite->getGLProgramState()->setUniformTexture("u_mask", mask);
        sprite->setPosition(x, 75);
        sprite->setScale(2);
        scene()->addChild(sprite);
    };
    tinted(50, {1, 0, 0, 1}, white);
    tinted(100, {0, 1, 0, 1}, halfMask);
    tinted(150, {0, 0, 1, 1}, white);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(50, 75), kRed));
    // Green 255 times the mask's 128 / 255 gives 128.
    EXPECT_TRUE(rgbNear(pixelAtDesign(100, 75), {0, 128, 0, 255}));
    EXPECT_TRUE(rgbNear(pixelAtDesign(150, 75), {0, 0, 255, 255}));
    // The tints differ, so no two sprites can share a draw call.
    EXPECT_EQ(engine::Director::getInstance()->getRenderer()->getDrawCallCount(), 3u);
}

TEST_F(GLProgramTest, GreyAndGlowProgramsRecolour)
{
    Sprite* grey = Sprite::createWithTexture(makeSolidTexture(10, 10, kRed));
    grey->setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_POSITION_TEXTURE_GREY));
    grey->setPosition(40, 75);
    scene()->addChild(grey);

    // Distance in alpha: 1 inside the glyph, 0.3 in the glow band.
    Texture2D* field = testsupport::makeTexture(20, 10, [](int x, int) {
        return x < 10 ? Color4B{255, 255, 255, 255} : Color4B{255, 255, 255, 77};
    });
    // The field is 20 wide and centred on x = 120, so it spans 110 to 130: x = 115 samples the
    // glyph half and x = 125 the glow half.
    Sprite* glow = Sprite::createWithTexture(field);
    glow->setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_DISTANCE_FIELD_GLOW));
    glow->getGLProgramState()->setUniformVec3("v_effectColor", {0, 1, 0});
    glow->setBlendFunc(engine::BlendFunc::ALPHA_PREMULTIPLIED);
    glow->setPosition(120, 75);
    glow->setColor({255, 0, 0});
    scene()->addChild(glow);
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(40, 75), {76, 76, 76, 255}));
    EXPECT_TRUE(rgbNear(pixelAtDesign(115, 75), kRed)) << "glyph in the text colour";
    EXPECT_TRUE(rgbNear(pixelAtDesign(125, 75), {0, 128, 0, 255}, 6)) << "glow band";
}

TEST_F(GLProgramTest, BadSourceIsReportedAndGivesNoProgram)
{
    engine::LogCapture capture;
    // The vertex shader is a good one and oops is undeclared, so the log must name the fragment
    // stage.
    EXPECT_EQ(GLProgram::createWithByteArrays(engine::shaders::positionTextureColorVert, "void main() { oops; }"),
              nullptr);
    EXPECT_TRUE(capture.contains("cannot compile the fragment shader"));
}

TEST_F(GLProgramTest, ProgramsRebuiltAfterAContextLossKeepDrawing)
{
    Sprite* sprite = Sprite::createWithTexture(makeSolidTexture(10, 10, kRed));
    sprite->setPosition(100, 75);
    scene()->addChild(sprite);
    stepFrame();
    GLProgram* program = sprite->getGLProgram();
    const unsigned generation = program->getGeneration();

    ASSERT_TRUE(GLProgramCache::getInstance()->reloadDefaultGLPrograms());
    engine::Director::getInstance()->getRenderer()->recreateGLObjects();
    EXPECT_NE(program->getGeneration(), generation);
    // Nodes keep pointers to their program, so a rebuild has to keep the object and its address;
    // the changed generation is what tells that the GL program behind it is new.
    EXPECT_EQ(sprite->getGLProgram(), program) << "rebuilt in place";
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(100, 75), kRed));
}

TEST_F(GLProgramTest, PendingGLErrorsAreLoggedWithThePlace)
{
    engine::LogCapture capture;
    EXPECT_FALSE(engine::logGLErrors("here.cpp", "check", 1));
    // Not a valid capability, so GL records GL_INVALID_ENUM, 0x0500. The call before this one
    // found nothing pending, so the logged error can only come from here.
    glEnable(0xFFFF);
    EXPECT_TRUE(engine::logGLErrors("here.cpp", "check", 7));
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], "OpenGL error 0x0500 in here.cpp check 7\n");
}
