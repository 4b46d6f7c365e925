// <InstanceName>_gt_wrapper: the Versal transceiver link of the debug IP
// <InstanceName>, between the core's transceiver interface and the serial
// pins. Generated from versal/zri_gt_wrapper_x.v.
//
// Minimal: the interface only. The transceivers themselves (the reference
// clock buffer, the clock dividers and the block design of the link) are
// not in this archive yet; until they are, the outputs stand still.
`timescale 1ns / 1ps

module <InstanceName>_gt_wrapper #(
   parameter g_DEVICE          = <DeviceFamily>,
   parameter g_REFCLK_BUF      = <RefClkDivBuf>,
   parameter g_REFCLK_DIV      = <RefClkDivRatio>,
   parameter g_INITCLK_DIV     = <ClkDivRatio>,
   parameter g_CHANNELS        = <LinkWidth>,
   parameter g_TXDIFFCTRL_BITS = <c_TXDIFFCTRL_WIDTH>,
   parameter g_RXDATA_BITS     = <GtRxDataWidth>,
   parameter g_TXDATA_BITS     = <GtDataWidth>
) (
   input  wire                                      gt_reset_in,
   input  wire                                      gt_reset_rx_in,
   input  wire                                      gt_reset_tx_in,
   input  wire [3:0]                                gt_rate_sel_in,
   input  wire [g_CHANNELS*g_TXDATA_BITS-1:0]       gt_txdata_in,
   input  wire [g_CHANNELS*g_TXDIFFCTRL_BITS-1:0]   gt_txdiffctrl_in,
   input  wire [2*g_CHANNELS-1:0]                   gt_rxpd_in,
   input  wire [g_CHANNELS-1:0]                     gt_rxpolarity_in,
   output wire                                      gt_initclk_out,
   output wire                                      gt_txusrclk_out,
   output wire                                      gt_txresetdone_out,
   output wire                                      gt_rxusrclk_out,
   output wire                                      gt_rxresetdone_out,
   output wire [g_RXDATA_BITS-1:0]                  gt_rxdata_out,
   input  wire                                      gtrefclk_in_p,
   input  wire                                      gtrefclk_in_n,
   output wire                                      gtrefclko_out,
   output wire                                      gtrefclkodiv2_out,
   output wire                                      gtrefclkbuf_out,
   output wire [g_CHANNELS-1:0]                     gttxp_out,
   output wire [g_CHANNELS-1:0]                     gttxn_out,
   input  wire                                      gtrxp_in,
   input  wire                                      gtrxn_in
);

   assign gt_initclk_out     = 1'b0;
   assign gt_txusrclk_out    = 1'b0;
   assign gt_txresetdone_out = 1'b0;
   assign gt_rxusrclk_out    = 1'b0;
   assign gt_rxresetdone_out = 1'b0;
   assign gt_rxdata_out      = {g_RXDATA_BITS{1'b0}};
   assign gtrefclko_out      = 1'b0;
   assign gtrefclkodiv2_out  = 1'b0;
   assign gtrefclkbuf_out    = 1'b0;
   assign gttxp_out          = {g_CHANNELS{1'b0}};
   assign gttxn_out          = {g_CHANNELS{1'b1}};

endmodule
