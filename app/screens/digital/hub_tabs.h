/*
 * Declares five factory functions, each returning a pointer to one HubTab.
 */
#pragma once

namespace digital_hub_ui {
class HubTab;

HubTab* makeDeliveriesTab();
HubTab* makeAutoConfirmTab();
HubTab* makeMembershipsTab();
HubTab* makeLoyaltyTab();
HubTab* makeIntegrationsTab();

}  // namespace digital_hub_ui
