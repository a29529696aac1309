-- ALARM.COM from a script: while the program waits, alarmpop's popup shows the entry with
-- the date and time on its top edge; two Esc keys end the sound and the popup, and the program
-- ends with 0. arg[1] is the folder of the built example clients.
local pc = require("tsrdesk")
local m = pc.machine{date = "2024-05-17", time = "09:00:55"}
m:load("sysserv")
m:load("uiserv")
m:load("alarmpop")
m:drive(arg[1])
local seen
m:after(7, function()
  seen = m:screen()
  m:keys("<Esc><Esc>")
end)
local code = m:exec("ALARM.COM")
assert(code == 0, "ALARM.COM ended with " .. tostring(code))
assert(seen, "the timer never rang")
assert(seen[3] == "╔ 24/05/17 09:01 tsrdesk 01 ╗", "title: " .. seen[3])
assert(seen[4] == "║ Time for tea              ║", "line: " .. seen[4])
assert(m:screen()[3] == "", "the popup's area is given back")
