#pragma once
// The shared property dialog for the model's own objects (text label, jump,
// macro, macro pin): it shows a TPropRequest as rows of the generic property
// dialog. The program installs it as the model's PropertyDialogHook.
namespace vk {

struct TPropRequest;

// Shows the request modally; on OK every row is written back. 1 for OK, 2 for Cancel.
int ShowPropertyRequestDialog(TPropRequest& request);

} // namespace vk
