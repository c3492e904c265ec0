-- Runs once when the client shuts down.
print("demo ended after " .. engine.Director:getInstance():getTotalFrames() .. " frames")
