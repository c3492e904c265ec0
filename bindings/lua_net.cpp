/*
 * Exposes the message codec and the network manager to Lua as the module net. Two classes,
 * CStreamBuff and MsgDecoder, go through a shared template that adds a constructor, retain and
 * release before their own methods are chained on. The rest are opened directly on the module.
 * Whether the two get an engine base class is decided while registration runs, so it depends on
 * what was registered earlier.
 */
#include "bindings/lua_net.h"

#include "FrameWork/net/CNetManager.h"
#include "FrameWork/net/CStreamBuff.h"
#include "FrameWork/net/CStringBuff.h"
#include "FrameWork/net/MsgCoder.h"
#include "FrameWork/net/MsgDecoder.h"
#include "FrameWork/net/MsgHeadWriter.h"
#include "bindings/binder/Binder.h"

namespace {

// The value carriers are engine objects: based on the engine's object class once a module has
// registered it, and retain/release of their own either way, so that a script keeps a received
// decoder or stream past the end of its frame.
template <typename T>
binder::Class<T> engineObjectClass(binder::Module& net, const char* name)
{
    // The test is made at run time: the class name of engine::Ref is null until some module has
    // registered it. If that module runs after this one, both classes are set up without the base
    // and nothing here revisits the choice.
    binder::Class<T> cls = binder::ClassName<engine::Ref>::value ? net.cls<T>(name, binder::base<engine::Ref>)
                                                                 : net.cls<T>(name);
    // The word template is required because the type of cls depends on T; without it the compiler
    // would read the angle bracket as a comparison. Retain and release must be balanced by the
    // script, as with other reference-counted engine objects.
    cls.template ctor<>().method("retain", &engine::Ref::retain).method("release", &engine::Ref::release);
    return cls;
}

// Two script names differ from the C++ members behind them: PopString runs PopStringView and
// PopArray runs SkipArray. Search for the string as well as the member when tracing a script call.
void registerCodec(binder::Module& net)
{
    net.cls<MsgCoder>("MsgCoder")
        .method("GetInstance", &MsgCoder::GetInstance)
        .method("Reset", &MsgCoder::Reset)
        .method("PushInt", &MsgCoder::PushInt)
        .method("PushString", &MsgCoder::PushString)
        .method("PushStream", &MsgCoder::PushStream)
        .method("BeginList", &MsgCoder::BeginList);
    engineObjectClass<CStreamBuff>(net, "CStreamBuff")
        .method("InitByCopyData", &CStreamBuff::InitByCopyData)
        .method("GetBuff", &CStreamBuff::GetBuff)
        .method("GetSize", &CStreamBuff::GetSize);
    // Decode is cast to the overload that takes a string, so scripts hand over the message bytes
    // as one Lua string, which may contain zero bytes.
    engineObjectClass<MsgDecoder>(net, "MsgDecoder")
        .method("Decode", static_cast<bool (MsgDecoder::*)(const std::string&)>(&MsgDecoder::Decode))
        .method("PopInt", &MsgDecoder::PopInt)
        .method("PopString", &MsgDecoder::PopStringView)
        .method("PopStream", &MsgDecoder::PopStream)
        .method("PopArray", &MsgDecoder::SkipArray)
        .method("PopArrayLength", &MsgDecoder::PopArrayLength)
        .method("GetProtocal", &MsgDecoder::GetProtocal)
        .method("GetNetIndex", &MsgDecoder::GetNetIndex)
        .method("Reset", &MsgDecoder::Reset);
    // Scripts can create this class and CStringBuff themselves, but neither is given retain or
    // release here, unlike the two classes above.
    net.cls<MsgHeadWriter>("MsgHeadWriter")
        .ctor<>()
        .method("Push", &MsgHeadWriter::Push)
        .method("GetData", &MsgHeadWriter::GetData)
        .method("GetDataSize", &MsgHeadWriter::GetDataSize)
        .method("Reset", &MsgHeadWriter::Reset);
    net.cls<CStringBuff>("CStringBuff").ctor<>().method("GetData", &CStringBuff::GetData);
}

void registerNetManager(binder::Module& net)
{
    // Registered without methods, purely so that the next statement can name it as the base of
    // CNetManager.
    net.cls<CCallBack>("CCallBack");
    // SendMsg needs no wrappers, because the short and long calls are real C++ overloads: one
    // takes an int, the other an int and a bool. The casts tell them apart, and both answer to the
    // same script name with an int result.
    net.cls<CNetManager>("CNetManager", binder::base<CCallBack>)
        .method("Instance", &CNetManager::Instance)
        .method("purgeCNetManagerInstance", &CNetManager::purgeCNetManagerInstance)
        .method("Init", &CNetManager::Init)
        .method("Destroy", &CNetManager::Destroy)
        .method("Connect", &CNetManager::Connect)
        .method("AsynConnect", &CNetManager::AsynConnect)
        .method("AsynConnectByLuaCallback", &CNetManager::AsynConnectByLuaCallback)
        .method("SetAsyncConnLuaCallback", &CNetManager::SetAsyncConnLuaCallback)
        .method("onAsynConnect", &CNetManager::onAsynConnect)
        .method("DisConnet", &CNetManager::DisConnet)
        .method("GetConnectState", &CNetManager::GetConnectState)
        .method("SendMsg", binder::overloads(static_cast<int (CNetManager::*)(int)>(&CNetManager::SendMsg),
                                             static_cast<int (CNetManager::*)(int, bool)>(&CNetManager::SendMsg)))
        .method("TestSendMsg", &CNetManager::TestSendMsg)
        .method("ReceiveMsg", &CNetManager::ReceiveMsg)
        .method("SetMsgCallBack", &CNetManager::SetMsgCallBack)
        .method("SetDisConnectCallBack", &CNetManager::SetDisConnectCallBack)
        .method("notifyDisConnect", &CNetManager::notifyDisConnect)
        .method("PushSkipMsg", &CNetManager::PushSkipMsg)
        .method("PushUnBreakMsg", &CNetManager::PushUnBreakMsg)
        .method("setStepNum", &CNetManager::setStepNum)
        .method("setSkipNum", &CNetManager::setSkipNum)
        .method("CleanNetCaches", &CNetManager::CleanNetCaches)
        .method("SendNetCaches", &CNetManager::SendNetCaches)
        .method("logOpen", &CNetManager::logOpen)
        .method("processLog", &CNetManager::processLog);
}

} // namespace

// Classes register in the module's fixed order: MsgCoder, CStreamBuff, MsgDecoder, MsgHeadWriter,
// CStringBuff, CNetManager (its base CCallBack just before it).
void lua_register_net(lua_State* L)
{
    binder::Module net(L, "net");
    registerCodec(net);
    registerNetManager(net);
}
