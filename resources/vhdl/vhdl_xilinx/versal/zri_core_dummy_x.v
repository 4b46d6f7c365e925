// <InstanceName>_core_dummy: stands in for the debug core <InstanceName> in
// the user's synthesis (netlist flow) until the insertion puts the real core
// in its place: the core's transceiver interface, kept, driving constants.
// Generated from versal/zri_core_dummy_x.v.
`timescale 1ns / 1ps

(* keep_hierarchy = "yes" *)
module <InstanceName>_core_dummy #(
   parameter g_CHANNELS        = <LinkWidth>,
   parameter g_TXDIFFCTRL_BITS = <c_TXDIFFCTRL_WIDTH>,
   parameter g_RXDATA_BITS     = <GtRxDataWidth>,
   parameter g_TXDATA_BITS     = <GtDataWidth>
) (
   (* keep = "true" *) output reg                                     gt_reset_out,
   (* keep = "true" *) output reg                                     gt_reset_rx_out,
   (* keep = "true" *) output reg                                     gt_reset_tx_out,
   (* keep = "true" *) output reg  [3:0]                              gt_rate_sel_out,
   (* keep = "true" *) output reg  [g_CHANNELS*g_TXDATA_BITS-1:0]     gt_txdata_out,
   (* keep = "true" *) output reg  [g_CHANNELS*g_TXDIFFCTRL_BITS-1:0] gt_txdiffctrl_out,
   (* keep = "true" *) output reg  [2*g_CHANNELS-1:0]                 gt_rxpd_out,
   (* keep = "true" *) output reg  [g_CHANNELS-1:0]                   gt_rxpolarity_out,
   // Versal GTY only>
   (* keep = "true" *) input  wire [g_CHANNELS*g_TXDIFFCTRL_BITS-1:0] gt_txdiffctrl_in,
   (* keep = "true" *) input  wire                                    gt_txdiffctrl_ovrd,
   // Versal GTY only>
   (* keep = "true" *) input  wire                                    gt_refclk_in,
   (* keep = "true" *) input  wire                                    gt_initclk_in,
   (* keep = "true" *) input  wire                                    gt_txusrclk_in,
   (* keep = "true" *) input  wire                                    gt_txresetdone_in,
   (* keep = "true" *) input  wire                                    gt_rxusrclk_in,
   (* keep = "true" *) input  wire                                    gt_rxresetdone_in,
   (* keep = "true" *) input  wire [g_RXDATA_BITS-1:0]                gt_rxdata_in
);

   always @(posedge gt_txusrclk_in)
      gt_txdata_out <= {g_CHANNELS*g_TXDATA_BITS{1'b0}};

   always @(posedge gt_rxusrclk_in)
      gt_rxpd_out <= {2*g_CHANNELS{1'b1}};

   always @(posedge gt_initclk_in) begin
      gt_reset_out      <= 1'b0;
      gt_reset_rx_out   <= 1'b0;
      gt_reset_tx_out   <= 1'b0;
      gt_rate_sel_out   <= 4'b0000;
      gt_rxpolarity_out <= {g_CHANNELS{1'b0}};
      gt_txdiffctrl_out <= {g_CHANNELS*g_TXDIFFCTRL_BITS{1'b0}};
   end

endmodule
