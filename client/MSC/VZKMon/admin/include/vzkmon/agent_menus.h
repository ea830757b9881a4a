#pragma once
// The context menus of the agent nodes, by the menu id of the agent's type: 702 PRIMARY,
// 703 ALERTER, 704 REPOSITORY, 705 ANALYZER, 717 OS.

// Sets the agent menus that the program's menu resources do not hold yet (a menu set
// before, by the program or a test, stays).
void TarnEnsureAgentMenus();
